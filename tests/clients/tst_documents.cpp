// Treatment notes (the editor and the report) and documents attached to a
// client (attaching, the list, opening, and the request to the other
// stations for a document this computer cannot reach).

#include "clients/attachdocument.h"
#include "clients/commands.h"
#include "clients/documentsviewer.h"
#include "clients/noteseditor.h"
#include "clients/patientnotesreport.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "core/openfile.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/net/datagrams.h"
#include "platform/net/sockets.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;

namespace {

// Client 7, Ann Hale without a title, with three treatments (22 noted);
// client 8 has none noted, nor has client 9, who has no first name.
class Practice : public testing::ProgramPractice {
public:
    // The treatment numbers do not follow the dates: 22 is from February, 21 and 23 from March.
    // This lets the report test tell an order by date from one by number.
    Practice()
        : ProgramPractice({
              QStringLiteral("insert into patper (accnumber, first, surname, add1, postcode) values (7, 'Ann', 'Hale', '4 Mill Lane', 'AB1 2CD')"),
              QStringLiteral("insert into patper (accnumber, title, first, surname) values (8, 'Mr', 'Tom', 'Reed')"),
              QStringLiteral("insert into patper (accnumber, title, surname) values (9, 'Mr', 'Dale')"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line, charge) values (21, 7, 1, '2024-03-01', 'Assessment', 40)"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line, charge, note) "
                             "values (22, 7, 1, '2024-02-01', 'Massage', 35, 'Tender over the scar')"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line, charge) values (23, 7, 1, '2024-03-15', 'Follow-up', 30)"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line) values (31, 8, 1, '2024-03-15', 'Assessment')"),
          })
    {
        clients::attachCommands(*mainform);
        makeCurrent(7);
    }
    // A null note comes back as an empty string, so a treatment without a note compares equal to
    // QString().
    QString note(int treatnum)
    {
        return value(QStringLiteral("select note from pattreat where treatnum = :t"), {{QStringLiteral("t"), treatnum}}).toString();
    }
    int documents() { return value(QStringLiteral("select count(*) from documents")).toInt(); }
    // Writes the row directly, without the checks of the attach window, so a test can record a
    // file that does not exist or one attached at another computer.
    void attachRow(const QString& path, const QString& computer)
    {
        exec(QStringLiteral("insert into documents (accnumber, document, documentdescription, computername) "
                            "values (7, :p, 'Scan', :c)"),
             {{QStringLiteral("p"), path}, {QStringLiteral("c"), computer}});
    }
};

// Runs a command by its handler's name with the main window's present state. It returns only when
// the window it opened has closed, so drivers must be registered beforehand. A failed check leaves
// this helper before a null command is used, with the handler's name as the message.
void runHandler(const char* handler)
{
    const Command* command = mainform->command(QLatin1String(handler));
    QVERIFY2(command && command->available(), handler);
    runCommand(*command, mainform->commandState());
}

}  // namespace

class TestDocuments : public QObject {
    Q_OBJECT

    std::unique_ptr<Practice> program;

private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so every row
    // starts with a fresh database and no change is carried over to the next.
    void init() { program = std::make_unique<Practice>(); }
    void cleanup() { program.reset(); }

    // A note typed and posted stays on its treatment after the list is read
    // again, and is in the database; one longer than the column is refused
    // with the note kept as typed.
    void noteRoundTrip()
    {
        ScriptedDialogs dialogs;
        TfrmNotesEditor w;
        // The three treatments of client 7; number 31 belongs to client 8 and must not be listed.
        QCOMPARE(w.IBQuery1.recordCount(), 3);
        // Date, treatment, charge, episode, invoice: the first shown is the date.
        QCOMPARE(w.cxGrid1->view().horizontalHeader()->logicalIndex(0), w.cxGrid1->columnOf(QStringLiteral("DAT_")));
        QVERIFY(w.IBQuery1.locate(QStringLiteral("TREATNUM"), {23}));
        // One character over the limit: 251 where the column holds 250. SaveNote must return false
        // and leave all 251 in the memo, so the user can shorten the text instead of typing it
        // again.
        w.NoteMemo->setPlainText(QString(TreatmentNoteLength + 1, QLatin1Char('x')));
        dialogs.expect(BoxKind::Info, "A treatment's note holds at most 250 characters; this one has 251. "
                                      "Please shorten it and save it again.");
        QVERIFY(!w.SaveNote());
        QCOMPARE(w.NoteMemo->toPlainText().size(), TreatmentNoteLength + 1);
        // 246 letters and the five characters of the ending make 251; left() then cuts the last
        // one, leaving exactly 250. The euro sign takes three bytes in UTF-8, so the note is 252
        // bytes long and passes only if the limit counts characters and not bytes.
        const QString note = QString(TreatmentNoteLength - 4, QLatin1Char('y')) + QStringLiteral("€ end");
        w.NoteMemo->setPlainText(note.left(TreatmentNoteLength));
        w.DBNavigator1->button(db::NavigatorButton::Post)->click();
        // Saving reads the list again, which could move the current row; it must still be 23. The
        // checks after it show that the note went to that treatment and that 21 was left without
        // one.
        QCOMPARE(w.IBQuery1.field(QStringLiteral("TREATNUM")).asInteger(), 23);
        QCOMPARE(program->note(23), note.left(TreatmentNoteLength));
        QCOMPARE(program->note(21), QString());
    }

    void closingWithAnUnsavedNote_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Yes saves") << int(Answer::Yes) << QStringLiteral("Better today");
        QTest::newRow("No discards") << int(Answer::No) << QString();
    }
    void closingWithAnUnsavedNote()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        // The driver is called while runHandler is still inside the modal window, so the locals it
        // captures by reference are alive. The cast relies on the class name it is registered
        // under.
        drivers.on(QStringLiteral("TfrmNotesEditor"), [&](QDialog& d) {
            auto& w = static_cast<TfrmNotesEditor&>(d);
            QVERIFY(w.IBQuery1.locate(QStringLiteral("TREATNUM"), {21}));
            w.NoteMemo->setPlainText(QStringLiteral("Better today"));
            // Scripted just before reject(), because closing the window with an unsaved note is
            // what asks the question. With No the text is dropped and treatment 21 keeps its empty
            // note.
            dialogs.expectQuestion("You have made unsaved changes\rSave your changes?", Answer(answer));
            w.reject();
        });
        runHandler("ViewTreatmentNotesClick");  // the events page's "View treatment notes"
        QCOMPARE(program->note(21), stored);
    }

    // The report prints the noted treatments by date under the client's
    // name (no stray blank without a title or a first name) and address.
    void notesReport_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<QStringList>("expected");
        // Massage of 1 February comes before Assessment of 1 March although its number is higher.
        // Assessment appears because the test gives it a note first; Follow-up has none and is
        // left out.
        QTest::newRow("noted treatments")
            << 7 << QStringList{QStringLiteral("Medical notes for:"), QStringLiteral("Ann Hale"), QStringLiteral("4 Mill Lane"),
                                QStringLiteral("AB1 2CD"), QStringLiteral("Date"), QStringLiteral("Treatment given"),
                                QStringLiteral("Remarks"), QStringLiteral("Massage"), QStringLiteral("Tender over the scar"),
                                QStringLiteral("Assessment"), QStringLiteral("Seen twice")};
        // Treatment 31 has no note, so nothing follows the column headings; they are printed all
        // the same. No address is stored for this client, and no blank lines stand in for it.
        QTest::newRow("no notes")
            << 8 << QStringList{QStringLiteral("Medical notes for:"), QStringLiteral("Mr Tom Reed"), QStringLiteral("Date"),
                                QStringLiteral("Treatment given"), QStringLiteral("Remarks")};
        QTest::newRow("no first name")
            << 9 << QStringList{QStringLiteral("Medical notes for:"), QStringLiteral("Mr Dale"), QStringLiteral("Date"),
                                QStringLiteral("Treatment given"), QStringLiteral("Remarks")};
    }
    void notesReport()
    {
        QFETCH(int, account);
        QFETCH(QStringList, expected);
        program->practice.exec(QStringLiteral("update pattreat set note = 'Seen twice' where treatnum = 21"));
        // Replaces client 7, made current by Practice. It has to come before the report is built,
        // because the report is handed the current row of Patient_search.
        program->makeCurrent(account);
        TfrmPatientNotesReport report(DataModule2->IBDatabase1, report::currentRow(DataModule2->Patient_search));
        QStringList texts = report.Prepare().allTexts();
        QVERIFY(texts.first().startsWith(QStringLiteral("PRIVATE AND CONFIDENTIAL: These notes are intended")));
        QVERIFY(texts.last() == QStringLiteral("Produced by Kestrix"));
        QVERIFY(texts.at(texts.size() - 2).startsWith(QStringLiteral("Printed on ")));
        // The texts between the notice and the footer, dates left out.
        QStringList body;
        // indexOf gives -1 when the heading is missing and 0 when nothing stands before it; the
        // confidential notice must come first, so only a position above 0 will do.
        const qsizetype start = texts.indexOf(QStringLiteral("Medical notes for:"));
        QVERIFY(start > 0);
        // The last two texts are the footer. With 14 texts and the heading at 1, mid takes 14 - 2
        // - 1 = 11 of them, positions 1 to 11, and leaves out 12 and 13.
        for (const QString& text : texts.mid(start, texts.size() - 2 - start)) {
            // Any text with 2024 in it is taken for a treatment date and skipped, so the
            // comparison does not depend on how dates are written.
            if (!text.contains(QLatin1String("2024")))
                body << text;
        }
        QCOMPARE(body, expected);
    }

    // Attaching: a path that names no file is refused; the question names
    // the client; the row holds the full path, the description and this
    // computer's name; the same file twice gives two rows.
    void attaching()
    {
        QTemporaryDir dir;
        const QString file = testing::writeTestFile(dir.filePath(QStringLiteral("scan.pdf")), "%PDF-1.4");
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on(QStringLiteral("Tfrmattachdocument"), [&](QDialog& d) {
            auto& w = static_cast<Tfrmattachdocument&>(d);
            // The button follows the text alone: it is off while the path is empty and on for any
            // path, even a wrong one. Whether the file exists is checked only when attaching.
            QVERIFY(!w.AttachButton->isEnabled());
            w.DocumentEdit->setText(dir.filePath(QStringLiteral("missing.pdf")));
            QVERIFY(w.AttachButton->isEnabled());
            dialogs.expect(BoxKind::Info, "This file does not exist, please try again");
            QVERIFY(!w.AttachClick());
            w.DocumentEdit->setText(dir.path());  // a folder is no document
            dialogs.expect(BoxKind::Info, "This file does not exist, please try again");
            QVERIFY(!w.AttachClick());

            w.DocumentEdit->setText(file);
            // The edit itself cuts the text at 250 characters, so a longer description never
            // reaches the database.
            w.DescriptionEdit->setText(QString(300, QLatin1Char('d')));
            QCOMPARE(w.DescriptionEdit->text().size(), 250);
            w.DescriptionEdit->setText(QStringLiteral("MRI report"));
            // The whole question is checked once, with the file and the client's name. No makes
            // AttachClick return false and adds no row, so the count of 2 at the end comes from
            // the two Yes answers below.
            dialogs.expectQuestion(QStringLiteral("Attach document ") + file + QStringLiteral(" to \rAnn Hale's account?"),
                                   Answer::No);
            QVERIFY(!w.AttachClick());
            for (int i = 0; i < 2; ++i) {
                dialogs.expectQuestion(kxtest::TextMatch::startsWith(QStringLiteral("Attach document ")), Answer::Yes);
                QVERIFY(w.AttachClick());
            }
            w.reject();
        });
        runHandler("Attachdocument1Click");
        QCOMPARE(program->documents(), 2);
        // Both rows should hold the same values, and max or min turns them into the one value that
        // is compared.
        QCOMPARE(program->value(QStringLiteral("select max(document) from documents")).toString(), file);
        QCOMPARE(program->value(QStringLiteral("select max(documentdescription) from documents")).toString(),
                 QStringLiteral("MRI report"));
        QCOMPARE(program->value(QStringLiteral("select max(computername) from documents")).toString(), thisComputerName());
        QCOMPARE(program->value(QStringLiteral("select min(accnumber) from documents")).toInt(), 7);
    }

    // Opening from the list: a document here opens as the desktop opens
    // it; a program is refused; one attached here and gone says so; one of
    // another computer is asked for on the network, byte for byte, or with
    // no network the apology.
    void opening_data()
    {
        // The kind says what lies at the path when the document is opened, the computer is the
        // name kept in the row, and the box is the start of the expected message; an empty one
        // means no message at all.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("box");
        // The row names another computer, yet the file is found at its path here and simply opens:
        // the name matters only once the file is missing.
        QTest::newRow("a document here") << "document" << QStringLiteral("ANOTHER-PC") << true << QString();
        QTest::newRow("a program") << "program" << QStringLiteral("ANOTHER-PC") << true
                                   << QStringLiteral("The operating system denied access to the specified file.");
        // The name is stored in lower case, so the row also shows that computer names are compared
        // without regard to case.
        QTest::newRow("gone from this computer") << "missing" << thisComputerName().toLower() << true
                                                 << QStringLiteral("This document no longer exists on this computer, where it was attached:\r");
        QTest::newRow("on another computer") << "missing" << QStringLiteral("ANOTHER-PC") << true << QString();
        QTest::newRow("another computer, no network")
            << "missing" << QStringLiteral("ANOTHER-PC") << false
            << QStringLiteral("We apologise but this document cannot be located at this time. This is because either the "
                              "document\rhas been deleted or it is on a network and your network connection is not working correctly");
    }
    void opening()
    {
        QFETCH(QString, kind);
        QFETCH(QString, computer);
        QFETCH(bool, network);
        QFETCH(QString, box);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("scan.pdf"));
        if (kind == QLatin1String("document"))
            testing::writeTestFile(path, "%PDF-1.4");
        if (kind == QLatin1String("program")) {
            // The name ends in .pdf like a harmless document, but the content is a shell script
            // and its owner may run it. The refusal therefore cannot rest on the file's extension.
            path = testing::writeTestFile(dir.filePath(QStringLiteral("notes.pdf")), "#!/bin/sh\necho hi\n");
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        }
        program->attachRow(path, computer);
        // Another station listening on this computer's loopback.
        const std::vector<quint16> ports = net::freeLoopbackPorts(1);
        QCOMPARE(ports.size(), size_t(1));
        QUdpSocket station;
        // The socket is bound to all IPv4 addresses so that it can receive a broadcast, and before
        // the document is opened, since a datagram sent while nobody listens is lost.
        QVERIFY(station.bind(QHostAddress(QHostAddress::AnyIPv4), ports[0], QAbstractSocket::ShareAddress));
        settings::UserSettings key;
        // The request goes to the broadcast address of the loopback network and to the port just
        // found free, so the test's datagram stays on this computer.
        key.writeString(QStringLiteral("DocumentRequestAddress"), QStringLiteral("127.255.255.255"));
        key.writeInt(QStringLiteral("DocumentRequestPort"), ports[0]);
        QList<QUrl> opened;
        // Takes the place of the desktop: the address is noted and success reported, so no viewer
        // is started and the test can compare what would have been opened.
        mainform->OpenDocument = [&](const QUrl& url) {
            opened << url;
            return true;
        };

        ScriptedDialogs dialogs;
        Tfrmdocmentsviewer w;
        QCOMPARE(w.IBQuery1.recordCount(), 1);
        if (!network) {
            // The viewer's UDP client is removed to play a computer without a network. The pointer
            // is cleared as well, so that OpenClick finds no client instead of a deleted one.
            delete w.IdUDPClient1;
            w.IdUDPClient1 = nullptr;
        }
        if (!box.isEmpty())
            dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(box));
        w.OpenClick();
        QCOMPARE(opened, kind == QLatin1String("document") ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>());
        // Of the five rows only one sends a request: the file is missing, the row names another
        // computer, and there is a network. In the others the station must receive nothing.
        const bool asked = kind == QLatin1String("missing") && computer == QLatin1String("ANOTHER-PC") && network;
        if (asked) {
            QTRY_VERIFY(station.hasPendingDatagrams());
            // The buffer is made as long as the waiting datagram, because readDatagram discards
            // whatever does not fit.
            QByteArray datagram(int(station.pendingDatagramSize()), '\0');
            station.readDatagram(datagram.data(), datagram.size());
            // The name after the star is that of the asking computer, not the one in the row. A
            // path /tmp/scan.pdf asked for by PC1 gives ccFILE^/tmp/scan.pdf*PC1, in UTF-8 and
            // with nothing after it.
            QCOMPARE(datagram, "ccFILE^" + path.toUtf8() + "*" + thisComputerName().toUtf8());
        } else {
            // There is no event to wait for when nothing should come, so a stray datagram is given
            // 100 ms to arrive before the check.
            QTest::qWait(100);
            QVERIFY(!station.hasPendingDatagrams());
        }
    }

    // Deleting a row in the list removes the row, never the file; edits
    // are saved and the list keeps its row.
    void deletingKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString file = testing::writeTestFile(dir.filePath(QStringLiteral("scan.pdf")), "%PDF-1.4");
        // Two rows share one file, so deleting one of them must not take away the document the
        // other still points to.
        program->attachRow(file, thisComputerName());
        program->attachRow(file, thisComputerName());
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on(QStringLiteral("Tfrmdocmentsviewer"), [&](QDialog& d) {
            auto& w = static_cast<Tfrmdocmentsviewer&>(d);
            QCOMPARE(w.IBQuery1.recordCount(), 2);
            w.IBQuery1.last();
            // The last row's key is kept to show that saving the edit leaves that row current. The
            // test then moves to the first row and deletes that one, so the edited row is the one
            // that survives.
            const QVariant kept = w.IBQuery1.field(QStringLiteral("DOCNUM")).value();
            w.IBQuery1.edit();
            w.IBQuery1.field(QStringLiteral("DOCUMENTDESCRIPTION")).setValue(QStringLiteral("Scan, page 2"));
            w.DBNavigator1->button(db::NavigatorButton::Post)->click();
            QCOMPARE(w.IBQuery1.field(QStringLiteral("DOCNUM")).value(), kept);
            w.IBQuery1.first();
            dialogs.expectQuestion("Delete record?", Answer::Yes);
            w.DBNavigator1->button(db::NavigatorButton::Delete)->click();
            QCOMPARE(w.IBQuery1.recordCount(), 1);
            w.reject();
        });
        runHandler("Viewattacheddocuments1Click");
        QCOMPARE(program->documents(), 1);
        // Only one row is left, so no condition is needed; finding the edited description in it
        // shows that the right row was deleted.
        QCOMPARE(program->value(QStringLiteral("select documentdescription from documents")).toString(), QStringLiteral("Scan, page 2"));
        QVERIFY(QFile::exists(file));
    }
};

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
