// Shared routines: scrambling, file copying and deleting, the input query, the wait notice.

#include "core/common.h"
#include "core/inputwp.h"
#include "core/main.h"
#include "core/wait.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;

namespace {

// Fills the file with a to z over and over and returns the same bytes for comparison. 8192 leaves
// a remainder of 2 when divided by 26, so the second block of 8192 bytes starts with c and not a;
// a copy that repeats or swaps blocks shows up.
QByteArray writeFile(const QString& path, int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + i % 26);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return data;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that was never created apart from one that is there but empty, which
    // the "empty file" row of copyFileTo needs.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

class TestCommon : public QObject {
    Q_OBJECT

private slots:
    void scrambleRoundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("empty") << QString();
        QTest::newRow("printable") << QStringLiteral("Secret!~ password 123");
        QTest::newRow("outside the range") << QStringLiteral("é€\t\n ünïcödé");
        QTest::newRow("long") << QString(300, QLatin1Char('x')) + QStringLiteral("end");
    }
    void scrambleRoundTrip()
    {
        QFETCH(QString, plain);
        const QString once = ScrambleText(plain);
        QCOMPARE(UnscrambleText(once), plain);
        // True for the long row alone. An empty text is contained in any string, so the check
        // could not hold for the empty row.
        if (plain.contains(QLatin1Char('x')))
            QVERIFY(!once.contains(plain));  // the printable part is turned
        // Two scramblings differ at most in their tails.
        const QString twice = ScrambleText(plain);
        // The first plain.size() + 2 characters are compared, 305 for the 303 of the long row;
        // what follows may differ from call to call and must not disturb the way back.
        QCOMPARE(twice.left(plain.size() + 2), once.left(plain.size() + 2));
        QCOMPARE(UnscrambleText(QString()), QString());
    }

    void copyFileTo_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("destination");  // relative to the folder; "<dir>" the folder itself
        QTest::newRow("into folder") << 100 << "<dir>";
        QTest::newRow("into folder with separator") << 100 << "<dir>/";
        QTest::newRow("into folder with backslash") << 100 << "<dir>\\";
        QTest::newRow("to a file name") << 100 << "<dir>/other.bin";
        QTest::newRow("empty file") << 0 << "<dir>";
        QTest::newRow("exactly one buffer") << 8192 << "<dir>";
        // 24581 bytes: three full blocks of 8192 and a rest of 5, so that the last, short block
        // has to be copied at its own length.
        QTest::newRow("several buffers") << 8192 * 3 + 5 << "<dir>";
    }
    void copyFileTo()
    {
        QFETCH(int, size);
        QFETCH(QString, destination);
        QTemporaryDir from, to;
        const QString source = from.filePath(QStringLiteral("source.bin"));
        const QByteArray data = writeFile(source, size);
        const QString target = QString(destination).replace(QLatin1String("<dir>"), to.path());
        CopyFileTo(source, target);
        const QString expected = destination.endsWith(QLatin1String("other.bin"))
                                     ? to.filePath(QStringLiteral("other.bin"))
                                     : to.filePath(QStringLiteral("source.bin"));
        QCOMPARE(readFile(expected), data);
    }

    void copyFileToFailures()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("a.txt"));
        // The order matters: the source does not exist yet, so opening it fails. Once it is
        // written, the second call gets as far as the target, whose folder is missing.
        QVERIFY_THROWS_EXCEPTION(EFOpenError, CopyFileTo(source, dir.path()));
        writeFile(source, 10);
        QVERIFY_THROWS_EXCEPTION(EFCreateError, CopyFileTo(source, dir.filePath(QStringLiteral("no/such/folder/x"))));
    }

    void fileAttributes()
    {
        QTemporaryDir dir;
        // A missing path has no attributes: asking for none is true, asking for the directory bit
        // is false.
        QVERIFY(HasFileAttributes(dir.filePath(QStringLiteral("missing")), 0));
        QVERIFY(!HasFileAttributes(dir.filePath(QStringLiteral("missing")), faDirectory));
        QVERIFY(HasFileAttributes(dir.path(), faDirectory));
        writeFile(dir.filePath(QStringLiteral("f")), 1);
        QVERIFY(!HasFileAttributes(dir.filePath(QStringLiteral("f")), faDirectory));
    }

    void deleteFolderTree()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("tree/inner"));
        writeFile(dir.filePath(QStringLiteral("tree/inner/f")), 5);
        ScriptedDialogs dialogs;
        QVERIFY(DeleteFolderTree(dir.filePath(QStringLiteral("tree"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("tree"))));

        dialogs.expect(ui::BoxKind::Warning, "Error: Code = 22");
        // An empty path and the root folder have to be refused with code 22. For the missing
        // folder below just the start of the text is fixed, the code being left open.
        QVERIFY(!DeleteFolderTree(QString()));
        dialogs.expect(ui::BoxKind::Warning, "Error: Code = 22");
        QVERIFY(!DeleteFolderTree(QStringLiteral("/")));
        dialogs.expect(ui::BoxKind::Warning, kxtest::TextMatch::startsWith(QStringLiteral("Error: Code = ")));
        QVERIFY(!DeleteFolderTree(dir.filePath(QStringLiteral("gone"))));
    }

    void inputTextQueryHandsBackTextAfterCancel_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void inputTextQueryHandsBackTextAfterCancel()
    {
        QFETCH(bool, ok);
        ModalDrivers drivers;
        // Set up before the call, since InputTextQuery does not return until the dialog is closed
        // from in here. The field starts empty though text holds "old", and 120 characters are cut
        // to 100.
        drivers.on(QStringLiteral("TfrmWPInputQuery"), [&](QDialog& d) {
            auto& query = static_cast<TfrmWPInputQuery&>(d);
            QCOMPARE(query.windowTitle(), QStringLiteral("Save filter"));
            QCOMPARE(query.Edit1->text(), QString());
            query.Edit1->setText(QString(120, QLatin1Char('x')));
            QCOMPARE(query.Edit1->text().size(), 100);
            query.Edit1->setText(QStringLiteral("Unpaid this year"));
            ok ? query.accept() : query.reject();
        });
        QString text = QStringLiteral("old");
        QCOMPARE(InputTextQuery(QStringLiteral("Save filter"), QStringLiteral("Name?"), text), ok);
        // The typed text comes back after Cancel as well, so a caller has to go by the return
        // value and not by whether the text changed.
        QCOMPARE(text, QStringLiteral("Unpaid this year"));
    }

    void mainWindowKeepsOneWaitNotice()
    {
        Tmainform main;
        main.HideWaitNotice();  // none shown: nothing happens
        main.ShowWaitNotice(QStringLiteral("Searching..."), true);
        TDisplaywait* first = main.WaitNotice;
        QVERIFY(first);
        // An empty text leaves the caption as it was, and the notice already shown is used again.
        main.ShowWaitNotice(QString(), true);
        QCOMPARE(main.WaitNotice, first);  // reused
        QCOMPARE(first->Panel1->text(), QStringLiteral("Searching..."));
        QTRY_VERIFY_WITH_TIMEOUT(main.WaitNotice == nullptr, 4000);
        main.ShowWaitNotice(QStringLiteral("Please wait"), false);
        // Longer than the 1400 ms that waitNoticeClosesItself takes as the least life of a notice
        // that closes itself.
        QTest::qWait(1800);
        QVERIFY(main.WaitNotice);  // without auto-close it stays
        main.HideWaitNotice();
        QVERIFY(!main.WaitNotice);
    }

    void waitNoticeClosesItself()
    {
        // WaitText and AutoClose are set before show(), after which the panel has the text.
        // Closing hides the notice without deleting it, so the test still owns it and deletes it
        // at the end.
        auto* notice = new TDisplaywait;
        notice->WaitText = QStringLiteral("Searching...");
        notice->AutoClose = true;
        QSignalSpy closed(notice, &TDisplaywait::closedByItself);
        QElapsedTimer timer;
        timer.start();
        notice->show();
        QCOMPARE(notice->Panel1->text(), QStringLiteral("Searching..."));
        QVERIFY(closed.wait(4000));
        QVERIFY(timer.elapsed() >= 1400);
        QVERIFY(!notice->isVisible());
        delete notice;
    }
};

QTEST_MAIN(TestCommon)
#include "tst_common.moc"
