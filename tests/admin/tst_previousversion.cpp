// Bringing in a practice from the previous version: the restorer's folder
// and its unpacking of hostile backups, and the data pump into an empty
// practice and its refusal of one in use.

#include "admin/datapump.h"
#include "admin/kestrixunzipper.h"
#include "admin/previousversion.h"
#include "admin_fixture.h"
#include "platform/archive/archive.h"
#include "platform/dbf/dbf.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

const QString Mapping = QStringLiteral(
    "Tables of the test practice.\r\n"
    "###CONFIG PRACNAME=PRACNAME ~~~~\r\n"
    "###PATPER ACCNUMBER=ACCNUMBER FIRST=FIRST SURNAME=SURNAME COMNUMBER=COMNUMBER\r\n"
    "BILLHEALTH=BILLHEALTH DOB=DOB NOTES=NOTES TITLEX=TITLE ~~~~\r\n"
    "###PATTREAT TREATNUM=TREATNUM ACCNUMBER=ACCNUMBER LINE=LINE CHARGE=CHARGE INVNUMBER=INVNUMBER DNA=DNA ~~~~\r\n"
    "###INVOICE INVNUMBER=INVNUMBER ACCNUMBER=ACCNUMBER ISGROUPINV=ISGROUPINV ~~~~\r\n"
    "###group_ ACCNUMBER=ACCNUMBER NAME=NAME ~~~~\r\n"
    "###REFERRAL NAME=NOSUCHCOL ~~~~\r\n"
    "###PHYSIO PHYNUMBER=PHYNUMBER\r\n");

void writeTable(const QString& path, const QList<dbf::Field>& fields, const QList<QVariantList>& rows)
{
    dbf::Writer writer(path, fields);
    for (const QVariantList& row : rows)
        writer.append(row);
    writer.finish();
}

// Overwrites bytes of a table's record `record` (from 1) at field `field`.
void spoil(const QString& path, int record, const QString& field, const QByteArray& bytes)
{
    int offset = 0;
    int recordLength = 0;
    qint64 headerLength = 0;
    {
        dbf::Table table(path);
        offset = table.fields()[table.fieldIndex(field)].offset;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray head = file.read(12);
    headerLength = quint8(head[8]) | quint8(head[9]) << 8;
    recordLength = quint8(head[10]) | quint8(head[11]) << 8;
    QVERIFY(file.seek(headerLength + qint64(record - 1) * recordLength + offset));
    file.write(bytes);
}

// The previous version's tables: three clients (Ann with a health company
// billed, Bob without, Cy whose date of birth cannot be read), their
// treatments, a group invoice, a group and the practice's settings.
void writePreviousVersion(const QString& folder)
{
    const QDir dir(folder);
    writeTable(dir.filePath("CONFIG.DBF"), {{"PRACNAME", 'C', 40, 0}}, {{QString("Old Mill Clinic")}});
    writeTable(dir.filePath("PATPER.DBF"),
               {{"ACCNUMBER", 'N', 11, 0}, {"FIRST", 'C', 30, 0}, {"SURNAME", 'C', 30, 0}, {"COMNUMBER", 'N', 11, 0},
                {"BILLHEALTH", 'C', 1, 0}, {"DOB", 'D', 8, 0}, {"NOTES", 'M', 10, 0}},
               {{101, "Ann", "Smith", 5, "1", QDate(1970, 1, 2), "Allergic to latex"},
                {102, "Bob", "Jones", QVariant(), QVariant(), QDate(1980, 3, 4), QVariant()},
                {103, "Cy", "Brown", QVariant(), QVariant(), QDate(1990, 5, 6), QVariant()}});
    spoil(dir.filePath("PATPER.DBF"), 3, "DOB", "19901399");
    writeTable(dir.filePath("PATTREAT.DBF"),
               {{"TREATNUM", 'N', 11, 0}, {"ACCNUMBER", 'N', 11, 0}, {"LINE", 'C', 100, 0}, {"CHARGE", 'N', 14, 2},
                {"INVNUMBER", 'N', 11, 0}, {"DNA", 'L', 1, 0}},
               {{1, 101, "Assessment", 40.5, QVariant(), false},
                {2, 102, "Treatment", 30, 900, true},
                {3, 102, "Treatment", 30, QVariant(), QVariant()}});
    writeTable(dir.filePath("INVOICE.DBF"),
               {{"INVNUMBER", 'N', 11, 0}, {"ACCNUMBER", 'N', 11, 0}, {"ISGROUPINV", 'C', 1, 0}},
               {{900, 700, "1"}});
    writeTable(dir.filePath("GROUP.DBF"), {{"ACCNUMBER", 'N', 11, 0}, {"NAME", 'C', 40, 0}}, {{700, "Rowing Club"}});
    writeTable(dir.filePath("REFERRAL.DBF"), {{"NAME", 'C', 40, 0}}, {{"Dr Who"}});
}

struct PumpRun {
    QStringList importErrors;
    QStringList failedTables;
};

// Opens the pump on the program folder's mapping and pumps the tables of `folder`.
PumpRun pumpFrom(AdminProgram& program, const QString& folder)
{
    QFile mapping(program.folder.filePath("tablefields.txt"));
    mapping.open(QIODevice::WriteOnly);
    mapping.write(Mapping.toLatin1());
    mapping.close();
    TDataPumpForm window(std::make_unique<previousversion::MappingFile>(previousversion::MappingFile::defaultPath()));
    window.TablesFolder = folder;
    window.PumpClick();
    return {window.ImportErrors->toPlainText().split('\n', Qt::SkipEmptyParts),
            window.FailedTables->toPlainText().split('\n', Qt::SkipEmptyParts)};
}

QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

}  // namespace

class TestPreviousVersion : public QObject {
    Q_OBJECT

private slots:
    // Into an empty practice every table comes in: GROUP.DBF fills GROUP_,
    // logicals become "1"/"0", memos and the practice's settings row come
    // across, the generators follow the keys and the treatments' group and
    // health flags are worked out. A value that cannot be read, a field the
    // table lacks and a column the practice lacks are each listed, and the
    // rest goes on.
    void pumpFillsAnEmptyPractice()
    {
        AdminProgram program;
        program.logIn();
        QTemporaryDir tables;
        writePreviousVersion(tables.path());
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(TextMatch::startsWith("There have been errors importing the data"), Answer::Yes);
        dialogs.expect(BoxKind::Info, TextMatch::startsWith("Results have been saved to "));
        dialogs.expect(BoxKind::Info, "You may now close this screen");
        const PumpRun run = pumpFrom(program, tables.path());

        QCOMPARE(program.value("select count(*) from patper").toInt(), 3);
        QVERIFY(program.value("select dob from patper where accnumber = 103").isNull());
        QCOMPARE(program.value("select notes from patper where accnumber = 101").toString(), QString("Allergic to latex"));
        QCOMPARE(program.value("select count(*) from config").toInt(), 1);
        QCOMPARE(program.value("select pracname from config").toString(), QString("Old Mill Clinic"));
        QCOMPARE(program.value("select name from group_ where accnumber = 700").toString(), QString("Rowing Club"));
        QCOMPARE(program.value("select list(dna, '') from (select dna from pattreat order by treatnum)").toString(),
                 QString("010"));
        QCOMPARE(program.value("select charge from pattreat where treatnum = 1").toDouble(), 40.5);
        QCOMPARE(program.value("select list(isgrouptreat || ishealthtreat, ' ') from "
                               "(select isgrouptreat, ishealthtreat from pattreat order by treatnum)").toString(),
                 QString("01 10 00"));
        QCOMPARE(program.value("select gen_id(gen_accnumber, 0) from rdb$database").toInt(), 700);

        QVERIFY2(joined(run.importErrors).contains("PATPER.DBF, record 3, field DOB: \"19901399\" is no date"),
                 qPrintable(joined(run.importErrors)));
        QVERIFY2(joined(run.importErrors).contains(":TITLE TITLEX: PATPER.dbf has no such field"),
                 qPrintable(joined(run.importErrors)));
        QCOMPARE(run.failedTables.size(), 2);
        QVERIFY2(run.failedTables[0].contains("NOSUCHCOL") && run.failedTables[0].endsWith("REFERRAL.dbf"),
                 qPrintable(run.failedTables[0]));
        QVERIFY2(run.failedTables[1].startsWith("PHYSIO.dbf: "), qPrintable(run.failedTables[1]));
        QFile saved(TDataPumpForm::ErrorsFile());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()).trimmed(), joined(run.importErrors));
    }

    // A practice that holds clients is written into only when the user says
    // so to a question naming it and its clients; even then its own
    // settings row stays.
    void usedPracticeIsAskedFirst_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("clients");
        QTest::newRow("no") << Answer::No << 1;
        QTest::newRow("yes") << Answer::Yes << 4;
    }
    void usedPracticeIsAskedFirst()
    {
        QFETCH(Answer, answer);
        QFETCH(int, clients);
        AdminProgram program({QStringLiteral("update config set pracname = 'Riverside'"),
                              QStringLiteral("insert into patper (accnumber, first, surname) values (1, 'Eve', 'Ray')")});
        program.logIn();
        QTemporaryDir tables;
        writePreviousVersion(tables.path());
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(TextMatch::startsWith("The practice \"Riverside\" already holds 1 clients and 0 treatments."),
                               answer);
        if (answer == Answer::Yes) {
            dialogs.expectQuestion(TextMatch::startsWith("There have been errors importing the data"), Answer::No);
            dialogs.expect(BoxKind::Info, "You may now close this screen");
        }
        const PumpRun run = pumpFrom(program, tables.path());
        QCOMPARE(dialogs.boxes().first().defaultAnswer, Answer::No);
        QCOMPARE(program.value("select count(*) from patper").toInt(), clients);
        QCOMPARE(program.value("select count(*) from config").toInt(), 1);
        QCOMPARE(program.value("select pracname from config").toString(), QString("Riverside"));
        QCOMPARE(run.failedTables.contains("CONFIG is kept: this practice's own settings stay"), answer == Answer::Yes);
    }

    // The name typed in step one is one plain folder: a path or ".." is
    // refused and nothing is made outside the restorer's folder.
    void restorerFolderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("made");  // the folder made, relative to the root; empty: none
        QTest::newRow("plain") << "kestriximport" << "kestriximport/tables";
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("climbing") << "../outside" << "";
        QTest::newRow("path") << "a/b" << "";
        QTest::newRow("backslash") << "a\\b" << "";
        QTest::newRow("drive") << "c:kestrix" << "";
        QTest::newRow("empty") << "  " << "";
    }
    void restorerFolderName()
    {
        QFETCH(QString, name);
        QFETCH(QString, made);
        QTemporaryDir outer;
        const QString root = QDir(outer.path()).filePath("root");
        QDir().mkpath(root);
        ScriptedDialogs dialogs;
        if (made.isEmpty())
            dialogs.expect(BoxKind::Warning, "The directory could not be created, please try again.");
        else
            dialogs.expect(BoxKind::Info, "Please go to step two.");
        TKestrixUnzipper window;
        window.FolderRoot = root;
        window.Edit1->setText(name);
        window.Edit1Enter();
        QCOMPARE(window.ClickMe->isEnabled(), !made.isEmpty());
        QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"root"});
        if (!made.isEmpty())
            QVERIFY(QFileInfo(QDir(root).filePath(made)).isDir());
    }

    // Step two unpacks each file under its base name into the folder and
    // marks only real tables; a backup that is no archive, is cut short or
    // names a file outside the folder is refused with its reason and leaves
    // nothing behind.
    void restorerUnpacks_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("whole") << "" << "Extraction complete, please start the Kestrix Datapump and\r";
        QTest::newRow("not an archive") << "garbage" << "The backup could not be unpacked:\r";
        QTest::newRow("cut short") << "truncate" << "The backup could not be unpacked:\r";
        QTest::newRow("climbing name") << "climb" << "The backup could not be unpacked:\rThe backup holds files whose";
    }
    void restorerUnpacks()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir work;
        const QDir dir(work.path());
        dir.mkpath("source");
        dir.mkpath("root");
        writeTable(dir.filePath("source/PATPER.DBF"), {{"ACCNUMBER", 'N', 11, 0}}, {{1}});
        {
            QFile flagged(dir.filePath("source/PATPER.DBF"));
            flagged.open(QIODevice::ReadWrite);
            flagged.seek(28);
            flagged.putChar('\x01');
        }
        QFile notTable(dir.filePath("source/NOTE.DBF"));
        notTable.open(QIODevice::WriteOnly);
        notTable.write(QByteArray("PK this is no table, whatever its name says"));
        notTable.close();
        const QString backup = dir.filePath("kestrix.kxb");
        archive::Writer writer(backup);
        writer.addFile(dir.filePath("source/PATPER.DBF"), "C:/KESTRIX/TABLES/PATPER.DBF");
        writer.addFile(dir.filePath("source/NOTE.DBF"), "tables/NOTE.DBF");
        if (damage == "climb")
            writer.addFile(dir.filePath("source/NOTE.DBF"), "../../ESCAPE.DBF");
        writer.write();
        if (damage == "truncate")
            QFile::resize(backup, QFileInfo(backup).size() / 2);
        if (damage == "garbage") {
            QFile file(backup);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(2000, 'x'));
        }

        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Please go to step two.");
        dialogs.expectChooser(BoxKind::OpenFile, backup);
        dialogs.expect(damage.isEmpty() ? BoxKind::Info : BoxKind::Warning, TextMatch::startsWith(message));
        TKestrixUnzipper window;
        window.FolderRoot = dir.filePath("root");
        window.Edit1->setText("import");
        window.Edit1Enter();
        window.ClickMeClick();

        const QDir tables(dir.filePath("root/import/tables"));
        QVERIFY(!QFile::exists(dir.filePath("ESCAPE.DBF")) && !QFile::exists(dir.filePath("root/ESCAPE.DBF")));
        if (!damage.isEmpty()) {
            QVERIFY(tables.entryList(QDir::Files).isEmpty());
            return;
        }
        QCOMPARE(tables.entryList(QDir::Files), (QStringList{"NOTE.DBF", "PATPER.DBF"}));
        QFile table(tables.filePath("PATPER.DBF"));
        table.open(QIODevice::ReadOnly);
        QCOMPARE(int(table.readAll().at(28)), 0);
        QFile note(tables.filePath("NOTE.DBF"));
        note.open(QIODevice::ReadOnly);
        QCOMPARE(note.readAll(), QByteArray("PK this is no table, whatever its name says"));
    }

    // "Search" takes the tables folder in the folder chosen (the previous
    // version's, or the restorer's), or the folder holding the tables itself.
    void searchFindsTheTables()
    {
        QTemporaryDir work;
        const QDir dir(work.path());
        dir.mkpath("kestrix/TABLES");
        QCOMPARE(previousversion::tablesFolderIn(dir.filePath("kestrix")), dir.filePath("kestrix/TABLES"));
        QCOMPARE(previousversion::tablesFolderIn(dir.filePath("kestrix/TABLES")), dir.filePath("kestrix/TABLES"));
    }

    // The mapping file's tables: "###GROUP_" in any case reads GROUP.DBF,
    // tokens outside tables are passed over, the end of the file ends a table.
    void mappingFileTables()
    {
        QTemporaryDir work;
        QFile file(work.filePath("tablefields.txt"));
        file.open(QIODevice::WriteOnly);
        file.write("note ###group_ A=NAME\r\nB=ADD1 ~~~~ ignored=X\n###PATPER ACCNUMBER=ACCNUMBER");
        file.close();
        previousversion::MappingFile mapping(file.fileName());
        const auto group = mapping.next();
        QVERIFY(group);
        QCOMPARE(group->target, QString("GROUP_"));
        QCOMPARE(group->sourceFile, QString("GROUP.DBF"));
        QCOMPARE(group->pairs.size(), 2);
        QCOMPARE(group->pairs[1].source + "=" + group->pairs[1].target, QString("B=ADD1"));
        const auto clients = mapping.next();
        QVERIFY(clients);
        QCOMPARE(clients->sourceFile, QString("PATPER.dbf"));
        QCOMPARE(clients->pairs.size(), 1);
        QVERIFY(!mapping.next());
    }
};

QTEST_MAIN(TestPreviousVersion)
#include "tst_previousversion.moc"
