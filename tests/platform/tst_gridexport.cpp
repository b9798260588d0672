// Grid exports: the file a typed name stands for, the text file byte for
// byte, the workbook as a spreadsheet reader finds it, and the export as
// the user runs it into the documents folder.

#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace grid;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using testing::TempDatabase;
using ui::BoxKind;

namespace {

// Runs grid exports against a two-row scratch table and compares the results with exact file
// names, bytes, workbook XML and dialog texts. Each test gets a fresh database, query and grid. A
// temporary home, shared by all tests, stands in for the user's own folders, and the desktop's
// documents setting is redirected into it. Some tests call the naming and writing functions
// directly, while the last two drive the whole dialog-led export. The two helpers here read
// results back, and both give an empty array on failure, so a comparison with expected content
// then fails.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file of a workbook, as unzip gives it.
QByteArray workbookPart(const QString& path, const QString& part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, part});
    // Output is complete only once the process has ended; if unzip is not installed the result is
    // simply empty.
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

}  // namespace

class TestGridExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> scratch;
    // Declared after the database and before the grid, because the query uses the database's
    // connection and the grid holds a plain pointer to the query. Members are destroyed in reverse
    // order, which suits that chain.
    std::unique_ptr<db::Query> items;
    std::unique_ptr<DataGrid> grid;
    QTemporaryDir home;

    // The documents folder the desktop names (through its user-dirs file).
    void useDocumentsFolder(const QString& folder)
    {
        // Opening a file does not create its folder, so initTestCase must have made config first.
        // The file is closed when this function returns, so the setting is on disk before an
        // export looks it up.
        QFile dirs(home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + folder.toUtf8() + "\"\n");
    }
    QString documents() const { return home.filePath(QStringLiteral("Documents")); }

private slots:
    void initTestCase()
    {
        // The expected texts hold day-first dates and a pound sign, so the locale is fixed rather
        // than taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QDir().mkpath(home.filePath(QStringLiteral("config")));
        // Without this the documents folder would be looked up in the real user's configuration,
        // and exports would land there.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    }

    // Two rows: a name with a double quote and one with a comma, a Yes/No
    // flag, a date and an amount, one of each blank; the key column hidden.
    void init()
    {
        // Written again before every test, which undoes the unusable folder set by
        // unwritableFolderSaysWhy.
        useDocumentsFolder(documents());
        scratch = std::make_unique<TempDatabase>(TempDatabase::Kind::Scratch);
        scratch->exec(QStringLiteral("create table ITEMS (ID integer not null primary key, NAME varchar(25), "
                                     "ACTIVE varchar(1), PAID date, AMOUNT double precision)"));
        scratch->exec(QStringLiteral("insert into ITEMS values (1, 'Ann \"Nan\" Lee', '1', '2024-02-29', 12.5)"));
        scratch->exec(QStringLiteral("insert into ITEMS values (2, 'Bob, Jr', '0', null, null)"));
        items = std::make_unique<db::Query>(scratch->connection());
        items->setSQL(QStringLiteral("select ID, NAME, ACTIVE, PAID, AMOUNT from ITEMS order by ID"));
        // Labels and the currency flag are set on fields, which are there once the query is open.
        // The handler must therefore be in place before open() at the end of init.
        items->afterOpen = [](db::Query& q) {
            const std::pair<const char*, const char*> labels[] = {
                {"NAME", "Name"}, {"ACTIVE", "Active"}, {"PAID", "Paid"}, {"AMOUNT", "Amount"}};
            for (const auto& [name, label] : labels)
                q.field(QLatin1String(name)).setDisplayLabel(QLatin1String(label));
            q.field(QStringLiteral("AMOUNT")).setCurrency(true);
        };
        grid = std::make_unique<DataGrid>();
        grid->setDataset(items.get());
        grid->setYesNoColumn(QStringLiteral("ACTIVE"));
        // With ID hidden, Name is the first exported column: column A in the workbook, with
        // Active, Paid and Amount in B, C and D.
        grid->setColumnHidden(QStringLiteral("ID"), true);
        items->open();
    }
    void cleanup()
    {
        // Taken down from user to used: grid, then query, then database.
        grid.reset();
        items.reset();
        scratch.reset();
        // Removes saved exports so that the next test does not meet the overwrite question by
        // accident.
        QDir(documents()).removeRecursively();
    }

    void nameOfTheFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("spreadsheet");
        QTest::addColumn<QString>("file");  // empty: refused
        QTest::newRow("no extension") << "January_Payments" << true << "January_Payments.XLSX";
        QTest::newRow("the spreadsheet's own") << "jan.xlsx" << true << "jan.xlsx";
        // An extension that is replaced comes out in capitals, while one that already fits keeps
        // the user's case: jan.xls becomes jan.XLSX, but jan.xlsx stays.
        QTest::newRow("the older spreadsheet's") << "jan.xls" << true << "jan.XLSX";
        QTest::newRow("comma-separated, as text") << "data.csv" << false << "data.TXT";
        QTest::newRow("text") << "notes.txt" << false << "notes.txt";
        QTest::newRow("blanks around") << "  spaced  " << false << "spaced.TXT";
        QTest::newRow("a folder above") << "../escape" << true << "";
        QTest::newRow("a folder below") << "sub/name" << true << "";
        QTest::newRow("a Windows folder") << "sub\\name" << false << "";
        QTest::newRow("dots") << "..." << false << "";
    }
    void nameOfTheFile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, spreadsheet);
        QFETCH(QString, file);
        QString refusal;
        const QString path = exportPath(typed, spreadsheet ? ExportFormat::Spreadsheet : ExportFormat::Text,
                                        QStringLiteral("/docs"), &refusal);
        QCOMPARE(path, file.isEmpty() ? QString() : QStringLiteral("/docs/") + file);
        // A refusal text must be given exactly when no path is, so a caller can rely on either
        // one.
        QCOMPARE(refusal.isEmpty(), !file.isEmpty());
    }

    void textFileByteForByte_data()
    {
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QByteArray>("text");
        // Headings are unquoted and followed by an empty line; values are always quoted, with
        // inner quotes doubled and blanks as "". The pound sign is the UTF-8 pair C2 A3, and the
        // literal is split after it because 12 would otherwise be read as more hex digits.
        QTest::newRow("rows") << false
                              << QByteArray("Name,Active,Paid,Amount\r\n\r\n"
                                            "\"Ann \"\"Nan\"\" Lee\",\"Yes\",\"29/02/2024\",\"\xc2\xa3" "12.50\"\r\n"
                                            "\"Bob, Jr\",\"No\",\"\",\"\"\r\n");
        // The No group comes first, so Bob precedes Ann although his ID is higher. A group's row
        // is one quoted field, and Active remains a column.
        QTest::newRow("grouped, a group's row as its text")
            << true
            << QByteArray("Name,Active,Paid,Amount\r\n\r\n"
                          "\"Active : No\"\r\n\"Bob, Jr\",\"No\",\"\",\"\"\r\n"
                          "\"Active : Yes\"\r\n\"Ann \"\"Nan\"\" Lee\",\"Yes\",\"29/02/2024\",\"\xc2\xa3" "12.50\"\r\n");
    }
    void textFileByteForByte()
    {
        QFETCH(bool, grouped);
        QFETCH(QByteArray, text);
        if (grouped)
            grid->setGrouping({QStringLiteral("ACTIVE")});
        const QString path = home.filePath(QStringLiteral("out.TXT"));
        exportGrid(*grid, ExportFormat::Text, path);
        QCOMPARE(readAll(path), text);
    }

    // Numbers and dates are typed cells, texts inline strings, and the
    // workbook is a whole zip that a reader takes.
    void workbookAsAReaderFindsIt()
    {
        const QString path = home.filePath(QStringLiteral("out.XLSX"));
        exportGrid(*grid, ExportFormat::Spreadsheet, path);
        // No partial file may be left beside the finished workbook.
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
        // unzip -t checks every entry's checksum and exits with 0 only if all are sound.
        QCOMPARE(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tq"), path}), 0);
        const QString sheet = QString::fromUtf8(workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        const auto cell = [&](const QString& reference) {
            // The quote after the reference keeps A1 from matching A10, and the lazy match stops
            // at the first closing tag. A cell that is not there gives an empty string.
            const QRegularExpression pattern(QStringLiteral("<c r=\"%1\"[^>]*>.*?</c>").arg(reference));
            return pattern.match(sheet).captured(0);
        };
        QVERIFY2(cell("A1").contains(QStringLiteral(">Name<")), qPrintable(sheet));
        QVERIFY(cell("A2").contains(QStringLiteral("t=\"inlineStr\"")));
        // A double quote in XML text may be escaped or left plain, so either form passes.
        QVERIFY(cell("A2").contains(QStringLiteral("Ann &quot;Nan&quot; Lee")) || cell("A2").contains(QStringLiteral("Ann \"Nan\" Lee")));
        QVERIFY(cell("B2").contains(QStringLiteral(">Yes<")));
        // 29 February 2024 is day 45351 of the spreadsheet's calendar.
        QVERIFY2(!cell("C2").contains(QStringLiteral("t=")) && cell("C2").contains(QStringLiteral("<v>45351</v>")),
                 qPrintable(cell("C2")));
        QVERIFY2(!cell("D2").contains(QStringLiteral("t=")) && cell("D2").contains(QStringLiteral("<v>12.5</v>")),
                 qPrintable(cell("D2")));
        // Bob's null date and amount leave no cell at all, rather than a zero or an empty text.
        QVERIFY(cell("C3").isEmpty() && cell("D3").isEmpty());
        const QString styles = QString::fromUtf8(workbookPart(path, QStringLiteral("xl/styles.xml")));
        QVERIFY(styles.contains(QStringLiteral("dd/mm/yyyy")));
        QVERIFY(styles.contains(QStringLiteral("#,##0.00")));
    }

    void exportAsTheUserRunsIt()
    {
        QCOMPARE(exportFolder(), documents());
        const QString saved = QDir(documents()).filePath(QStringLiteral("January_Payments.TXT"));
        ScriptedDialogs dialogs;
        // Dialogs are scripted before the export is called, as it asks its questions while it
        // runs.
        dialogs.expectInput(QStringLiteral("Enter file name here e.g \"January_Payments\""), QStringLiteral("../January_Payments"));
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(QStringLiteral("Please enter a file name without a folder")));
        exportGridAsked(*grid, ExportFormat::Text);
        // From the documents folder, ../ leads to home, so this is where the file would be had the
        // name been accepted.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("January_Payments.TXT"))));

        dialogs.expectInput(QStringLiteral("Enter file name here e.g \"January_Payments\""), QStringLiteral("January_Payments"));
        dialogs.expect(BoxKind::Info, QStringLiteral("Data has been saved to ") + QDir::toNativeSeparators(saved));
        exportGridAsked(*grid, ExportFormat::Text);
        const QByteArray first = readAll(saved);
        QVERIFY(first.startsWith("Name,Active"));

        // Kept unless the user agrees to overwrite it.
        QFile::remove(saved);
        QFile keep(saved);
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("keep me");
        keep.close();
        dialogs.expectInput(QStringLiteral("Enter file name here e.g \"January_Payments\""), QStringLiteral("January_Payments"));
        dialogs.expectQuestion(QStringLiteral("File already exists, okay to overwrite?"), ui::Answer::No);
        exportGridAsked(*grid, ExportFormat::Text);
        // After the answer No, the placeholder must survive unchanged, not emptied or partly
        // written.
        QCOMPARE(readAll(saved), QByteArray("keep me"));
    }

    // A documents folder that cannot be made: the reason, never "saved".
    void unwritableFolderSaysWhy()
    {
        // An ordinary file where a parent folder is needed makes creating the folder fail whatever
        // the user's rights, unlike a permission setting, which an administrator would bypass.
        QFile blocker(home.filePath(QStringLiteral("afile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        useDocumentsFolder(home.filePath(QStringLiteral("afile/Documents")));
        ScriptedDialogs dialogs;
        dialogs.expectInput(QStringLiteral("Enter file name here e.g \"January_Payments\""), QStringLiteral("jan"));
        dialogs.expect(BoxKind::Warning, TextMatch::startsWith(QStringLiteral("The data could not be saved to ")));
        exportGridAsked(*grid, ExportFormat::Spreadsheet);
        QVERIFY(!dialogs.boxes().last().text.contains(QStringLiteral("Data has been saved")));
        QVERIFY(dialogs.boxes().last().text.contains(QStringLiteral("cannot be made")));
    }
};

// Supplies main(), which runs the private slots as tests. The class is declared in a source file,
// so its generated moc code is included below.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
