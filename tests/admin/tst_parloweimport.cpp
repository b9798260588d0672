// Bringing in a practice from the other practice program: a small
// installation carried through every step of the wizard into a new
// practice, the refusals that leave every practice as it was, a cancelled
// transfer, the work copies and the file finder.

#include "admin/banner.h"
#include "admin/importdatamodule.h"
#include "admin/parloweimport.h"
#include "admin/parlowesource.h"
#include "admin/pxletterimport.h"
#include "admin/pxletters.h"
#include "admin/rcfindfile.h"
#include "admin_fixture.h"
#include "bench/generator/parlowe.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::BoxKind;

namespace {

using Row = QVariantMap;

// Client 3, Cid, has the same number, so the group cannot keep 3 in a table where clients and
// groups share account numbers. The result rows below expect it above 4, the highest client
// number.
constexpr qint64 GroupAccount = 3;  // also a client's number
constexpr qint64 HealthAccount = 5;
constexpr qint64 PrivateAccount = 9;

QDate day(int d) { return QDate(2024, 3, d); }

// A practice of four clients: Ann in the group, Bob with the health
// company, Cid (whose number is the group's account id) private, and Ivan,
// whose name is kept in the Cyrillic code page.
void writeSmallPractice(const bench::ParloweInstallation& at)
{
    // These rows hold just a number and a name. Which account is a group and which a health
    // company is decided by the lists they are dragged to in the wizard.
    at.writeTable("accounts.dbf", {Row{{"ACCOUNTID", GroupAccount}, {"NAME", "Acme Group"}},
                                   Row{{"ACCOUNTID", HealthAccount}, {"NAME", "Bupa Health"}},
                                   Row{{"ACCOUNTID", PrivateAccount}, {"NAME", "Private"}}});
    // The fields left out matter as much as those given: clients 2, 3 and 4 have no DOCTORID or
    // CONSID, Cid has no SEX and Ivan has no ACCOUNTID. The result rows expect nulls there, not
    // zeros or defaults.
    at.writeTable("customer.dbf",
                  {Row{{"CUSTID", 1}, {"FIRSTNAME", "Ann"}, {"SURNAME", "Smith"}, {"SEX", "F"}, {"DOCTORID", 11},
                       {"CONSID", 21}, {"NOTES", "Knee since May"}, {"ACCOUNTID", GroupAccount}},
                   Row{{"CUSTID", 2}, {"FIRSTNAME", "Bob"}, {"SURNAME", "Jones"}, {"SEX", "M"}, {"ACCOUNTID", HealthAccount}},
                   Row{{"CUSTID", 3}, {"FIRSTNAME", "Cid"}, {"SURNAME", "Brown"}, {"ACCOUNTID", PrivateAccount}},
                   Row{{"CUSTID", 4}, {"FIRSTNAME", "Ivan"}, {"SURNAME", QString::fromUtf8("\u00c8\u00e2\u00e0\u00ed")}}});
    // The language driver of Windows-1251: the bytes written above read as "Иван".
    QFile customers(QDir(at.dataFolder()).filePath("customer.dbf"));
    // Offset 29 of a dBase header is the language driver byte. ReadWrite does not truncate, so one
    // byte changes and the rows stay as written. C8 E2 E0 ED then stand for И, в, а, н. A failed
    // check returns from this helper alone, not from the test that called it.
    QVERIFY(customers.open(QIODevice::ReadWrite) && customers.seek(29) && customers.putChar(char(0xC9)));
    customers.close();
    // Uninvoiced appears in two forms: item 11 has INVOICEID 0 and item 13 has no value. Both must
    // end with a null invoice number. Items 13 and 15 carry no account, so they are neither group
    // nor health treatments.
    at.writeTable("item.dbf", {
        Row{{"ITEMID", 10}, {"APPTDATE", day(1)}, {"CUSTID", 1}, {"CONSID", 21}, {"INVOICEID", 100}, {"DSCRPTN", "Treatment"},
            {"ITEMPRICE", 40.0}, {"ACCOUNTID", GroupAccount}},
        Row{{"ITEMID", 11}, {"APPTDATE", day(8)}, {"CUSTID", 1}, {"INVOICEID", 0}, {"DSCRPTN", "Treatment"},
            {"ITEMPRICE", 40.0}, {"ACCOUNTID", GroupAccount}},
        Row{{"ITEMID", 12}, {"APPTDATE", day(2)}, {"CUSTID", 2}, {"INVOICEID", 101}, {"DSCRPTN", "Assessment"},
            {"ITEMPRICE", 100.0}, {"ACCOUNTID", HealthAccount}},
        Row{{"ITEMID", 13}, {"APPTDATE", day(3)}, {"CUSTID", 3}, {"DSCRPTN", "Massage"}, {"ITEMPRICE", 25.0}},
        Row{{"ITEMID", 15}, {"APPTDATE", day(4)}, {"CUSTID", 3}, {"INVOICEID", 102}, {"DSCRPTN", "Treatment"},
            {"ITEMPRICE", 25.0}}});
    // Three states of payment: 100 is settled in full, 101 has 40 of its 100 paid, and 102 has
    // nothing paid but status "O", which the import is expected to turn into a write-off on the
    // invoice's own date.
    at.writeTable("invoice.dbf", {
        Row{{"INVOICEID", 100}, {"CUSTID", 1}, {"INVDATE", day(1)}, {"PAIDDATE", day(9)}, {"AMOUNTPAID", 40.0},
            {"GRANDTOTAL", 40.0}, {"ACCOUNTID", GroupAccount}},
        Row{{"INVOICEID", 101}, {"CUSTID", 2}, {"INVDATE", day(2)}, {"AMOUNTPAID", 40.0}, {"GRANDTOTAL", 100.0},
            {"ACCOUNTID", HealthAccount}},
        Row{{"INVOICEID", 102}, {"CUSTID", 3}, {"INVDATE", day(4)}, {"GRANDTOTAL", 25.0}, {"STATUS", "O"}}});
    // The first payment belongs to invoice 100 and the group. Cid's 25 has INVOICEID 0, so it must
    // arrive as an overpayment without an invoice and stay on client 3.
    at.writeTable("income.dbf", {
        Row{{"CUSTID", 1}, {"DATE", day(9)}, {"AMOUNT", 40.0}, {"INVOICEID", 100}, {"PAIDBY", "Acme"}, {"ACCOUNTID", GroupAccount}},
        Row{{"CUSTID", 3}, {"DATE", day(5)}, {"AMOUNT", 25.0}, {"INVOICEID", 0}, {"PAIDBY", "Cid"}}});
    // Number 21 is the one Ann and item 10 refer to, and the generator for practitioners must have
    // reached it after the import.
    at.writeTable("consult.dbf", {Row{{"CONSID", 21}, {"CONSNAME", "Lane"}, {"PCENT", 60}, {"INITIALS", "AL"}}});
    // CATEGORY decides the target table: "G.P." and an empty category become GPs (11 and 12),
    // "Consultant" a consultant (13).
    at.writeTable("doctor.dbf", {Row{{"DOCTORID", 11}, {"SURNAME", "Gray"}, {"CATEGORY", "G.P."}},
                                 Row{{"DOCTORID", 12}, {"SURNAME", "Hart"}},
                                 Row{{"DOCTORID", 13}, {"SURNAME", "Moss"}, {"CATEGORY", "Consultant"}}});
    at.writeTable("config.dbf", {Row{{"CLINICNAME", "Parlowe Clinic"}, {"ADDRESS1", "1 High Street"}}});
    // Case 8 is written before case 7, so episodes numbered in file order would come out swapped.
    // By case number, client 3 gets 7 as episode 1 and 8 as episode 2. The pain score "bad" is no
    // number and has to become null.
    at.writeTable("cases.dbf", {Row{{"CASEID", 8}, {"CUSTID", 3}, {"ADMITPAIN", "bad"}},
                                Row{{"CASEID", 7}, {"CUSTID", 3}, {"ADMITPAIN", "7"}, {"RECURRENT", "R"}},
                                Row{{"CASEID", 9}, {"CUSTID", 1}}});
    // All three notes belong to client 3, who has two treatments, 13 and 15. The first two notes
    // take those in order; the third finds none left but still has to be kept as a case note.
    at.writeTable("treatmnt.dbf", {Row{{"CASEID", 7}, {"TREATDATE", day(3)}, {"NOTES1", "Sore"}, {"INITIALS", "AL"}},
                                   Row{{"CASEID", 7}, {"TREATDATE", day(4)}, {"NOTES1", "Better"}},
                                   Row{{"CASEID", 8}, {"TREATDATE", day(6)}, {"NOTES1", "No treatment left"}}});
    // The folder name is the client number. The author ends up behind the subject, so this letter
    // is expected as "ReferralSmith".
    at.writeLetters("1", {Row{{"CORRESDATE", day(2)}, {"SUBJECT", "Referral"}, {"AUTHOR", "Smith"}, {"FILENAME", "REF1.DOC"}}});
    at.writeLetters("3", {Row{{"CORRESDATE", day(3)}, {"SUBJECT", "Invoice"}, {"FILENAME", "INV.DOC"}},
                          Row{{"CORRESDATE", day(4)}, {"SUBJECT", "Discharge"}, {"FILENAME", "DIS.DOC"}}});
}

// Hidden files are listed too, so a temporary file left behind by an import shows up in a
// comparison. Sorting by name lets two listings be compared directly.
QStringList dataFolderEntries(const AdminProgram& program)
{
    return QDir(program.folder.filePath("DATA")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Selects the account of that name and moves it to `to`.
void drag(QListWidget& from, const QString& name, QListWidget& to)
{
    // An exact match, so a name that merely contains the text is not picked. When the check fails
    // it ends this helper, and the calling driver goes on.
    const QList<QListWidgetItem*> found = from.findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    from.setCurrentItem(found.first());
    QVERIFY(MoveSelectedAccount(from, to));
}

}  // namespace

// The import runs once, in initTestCase, and the later tests read its result through program_ and
// installation_. A test that touches the shared program folder or installation therefore has to
// leave it as it found it.
class TestParloweImport : public QObject {
    Q_OBJECT

private:
    // Holds both installations for the whole run. As the first member it is destroyed last, after
    // installation_.
    QTemporaryDir root_;
    std::unique_ptr<AdminProgram> program_;
    std::unique_ptr<bench::ParloweInstallation> installation_;
    QStringList reportShown_;
    // Starts true and is combined with &=, so a single tab found enabled during any pause makes it
    // false for good.
    bool stepsHeldDuringWork_ = true;
    int pausesSeen_ = 0;

    // Asks whichever practice the program is connected to, which is the imported one once
    // initTestCase has run.
    QVariant imported(const QString& sql) { return program_->value(sql); }

    // A wizard on the installation with the practice name typed, its pauses
    // gone, standing on step 2.
    static void prepare(TfrmParloweImport& wizard, const QString& sourceFolder, const QString& name)
    {
        // Setting the folder directly bypasses the file chooser and the search. The page is set
        // last, so the name and folder are already in place when a test moves on from step 2.
        wizard.Pause = [](int) {};
        wizard.SourceFolder = sourceFolder;
        wizard.Edit1->setText(name);
        wizard.PageControl1->setCurrentIndex(1);
    }

private slots:
    // The whole import through the menu command, as a user does it.
    void initTestCase()
    {
        QVERIFY(root_.isValid());
        program_ = std::make_unique<AdminProgram>();
        program_->logIn();
        // A plain global pointer that this test owns; cleanupTestCase deletes it.
        frmBanner = new TfrmBanner;
        installation_ = std::make_unique<bench::ParloweInstallation>(root_.filePath("PX"));
        writeSmallPractice(*installation_);
        // Another installation's letters for client 1, which are not this practice's.
        bench::ParloweInstallation(root_.filePath("OTHER"))
            .writeLetters("1", {Row{{"SUBJECT", "Not ours"}, {"FILENAME", "X.DOC"}}});

        // The boxes are scripted before the command starts, because they appear while runCommand
        // is still inside its modal dialogs and the test has no control until it returns.
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        dialogs.expectChooser(BoxKind::OpenFile, installation_->programFile());
        // REF1, INV and DIS make three. The letter in the OTHER folder, also for a client 1, would
        // make it four.
        dialogs.expect(BoxKind::Info, "3  documents processed");
        dialogs.expect(BoxKind::Info, "Import finished\r1 rows could not be imported. They are listed at the end of "
                                      "the report on this page.");
        // The letter import opens as a dialog of its own while the command runs. The driver is
        // chosen by class name, which is what makes the static_cast valid.
        drivers.on("TfrmPXLetterImport", [](QDialog& dialog) {
            auto& letters = static_cast<TfrmPXLetterImport&>(dialog);
            letters.EndPauseMs = 0;
            letters.Search();
        });
        drivers.on("TfrmParloweImport", [&](QDialog& dialog) {
            auto& wizard = static_cast<TfrmParloweImport&>(dialog);
            // The work copies and the transfer keep the windows painted; no
            // other step can be entered meanwhile.
            wizard.Pause = [&](int) {
                // The current page is left out, since it has to stay enabled while its work runs.
                // The check is repeated at each pause, so a tab enabled halfway through is noticed
                // too.
                for (int page = 0; page < wizard.PageControl1->count(); ++page) {
                    if (page != wizard.PageControl1->currentIndex())
                        stepsHeldDuringWork_ &= !wizard.PageControl1->isTabEnabled(page);
                }
                ++pausesSeen_;
            };
            wizard.Edit1->setText("imported");
            // Shows the file chooser scripted above, which answers with the installation's program
            // file.
            wizard.SearchClick();
            // The accounts list is filled by this move to step 3 and stays empty when the move is
            // refused, so the dragging has to come after it.
            wizard.PageControl1->setCurrentIndex(2);
            drag(*wizard.AccountsList, "Acme Group", *wizard.GroupsList);
            // "Private" is left where it is. Cid, who belongs to it, must therefore get neither a
            // group nor a health company.
            drag(*wizard.AccountsList, "Bupa Health", *wizard.HealthCompaniesList);
            wizard.PageControl1->setCurrentIndex(3);
            // The texts are copied now because the list goes with the wizard, while
            // theNewPracticeIsConnected looks at them later.
            for (int i = 0; i < wizard.ReportList->count(); ++i)
                reportShown_ << wizard.ReportList->item(i)->text();
            wizard.TransferClick();
            // Closes the wizard's modal loop; without it runCommand would not return.
            dialog.reject();
        });
        QVERIFY(mainform->command("ImportParloweData1Click")->available());
        runCommand(*mainform->command("ImportParloweData1Click"), mainform->commandState());
        dialogs.verifyDone();
        // With no pause at all the flag would still hold its initial true, so the count shows that
        // the tabs were really looked at.
        QVERIFY(pausesSeen_ > 0);
        QVERIFY(stepsHeldDuringWork_);
    }

    void cleanupTestCase()
    {
        // The program goes first, while the banner its windows may refer to still exists.
        program_.reset();
        delete frmBanner;
    }

    void theNewPracticeIsConnected()
    {
        QCOMPARE(QFileInfo(program_->connection().databaseName()).fileName(), QString("imported.gdb"));
        // An exact list: smith.gdb is still there, imported.gdb is new, and nothing else, hidden
        // files included, remains from the transfer.
        QCOMPARE(dataFolderEntries(*program_), QStringList({"imported.gdb", "smith.gdb"}));
        QVERIFY(reportShown_.contains("Acme Group"));
        QVERIFY(reportShown_.contains("Bupa Health"));
    }

    // Each row: a statement on the imported practice and the value it must give.
    void importedRows_data()
    {
        // Expected values are text, so a single column serves counts, names and joined lists. A
        // statement that can give null turns it into a word with coalesce where that matters.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("group above every client") << "select count(*) from group_ where accnumber > 4 and name = 'Acme Group'" << "1";
        // The group's new number is not fixed here, so the statement joins on it. Had the client
        // kept the old 3, the join would find no group and give 0.
        QTest::newRow("member names the renumbered group")
            << "select count(*) from patper p join group_ g on g.accnumber = p.groupaccnu where p.accnumber = 1" << "1";
        QTest::newRow("group invoice on the group's account")
            << "select count(*) from invoice i join group_ g on g.accnumber = i.accnumber "
               "where i.invnumber = 100 and i.isgroupinv = '1'" << "1";
        QTest::newRow("group payment on the group's account")
            << "select count(*) from payment p join group_ g on g.accnumber = p.accnumber where p.invnumber = 100" << "1";
        // Cid's own number equals the group's old one. Renumbering each 3 found in the payments
        // would move this one to the group.
        QTest::newRow("client 3's own payment stays his") << "select accnumber from payment where payover = 25" << "3";
        QTest::newRow("no group for a private client") << "select count(*) from patper where groupaccnu is not null" << "1";
        QTest::newRow("no health company for a private client")
            << "select list(accnumber) from patper where comnumber is not null" << "2";
        // Unlike the group, the health company keeps its source number, 5.
        QTest::newRow("health company") << "select comnumber || name from healthco" << "5Bupa Health";
        QTest::newRow("no GP or practitioner where none") << "select count(*) from patper where docnumber is null and phynumber is null" << "3";
        QTest::newRow("gender of an empty sex") << "select coalesce(gender, 'null') from patper where accnumber = 3" << "null";
        QTest::newRow("text of another code page") << "select surname from patper where accnumber = 4" << QString::fromUtf8("Иван");
        QTest::newRow("memo") << "select notes from patper where accnumber = 1" << "Knee since May";
        // The ordered inner select gives list() its sequence, as it has none of its own. The same
        // form is used in several rows below.
        QTest::newRow("uninvoiced treatments stay invoiceable")
            << "select list(treatnum) from (select treatnum from pattreat where invnumber is null order by treatnum)" << "11,13";
        // "is distinct from" counts a null flag as well, which a plain <> would pass over.
        QTest::newRow("no contract treatments") << "select count(*) from pattreat where iscontracttreat is distinct from '0'" << "0";
        // Each entry is the treatment number followed by the group flag and the health flag: 1010
        // is treatment 10 with 1 and 0, 1201 is treatment 12 with 0 and 1, 1300 is treatment 13
        // with neither.
        QTest::newRow("group and health treatments")
            << "select list(treatnum || isgrouptreat || ishealthtreat) from (select * from pattreat order by treatnum)"
            << "1010,1110,1201,1300,1500";
        QTest::newRow("part paid") << "select partpaid from invoice where invnumber = 101" << "40";
        // If the write-off date were null or another day, iif would add nothing and the result
        // would be a bare "1".
        QTest::newRow("written off") << "select writtenoff || iif(writtenoffdate = dat_, ' on its date', '') from invoice where invnumber = 102"
                                       << "1 on its date";
        // The whole 25 sits in payover, so payamount is 0, and the second 0 stands for a null
        // invoice number.
        QTest::newRow("logged payment") << "select cast(payamount as integer) || '/' || coalesce(invnumber, 0) from payment where payover = 25" << "0/0";
        // rdb$database holds exactly one row, which lets two separate lists come back as one
        // value.
        QTest::newRow("GPs and consultants") << "select (select list(docnumber) from gp) || '/' || (select list(consnumber) from cons) from rdb$database" << "11,12/13";
        // Five items share three descriptions but make four pairs of description and price:
        // Treatment at 40 and at 25, Assessment at 100, Massage at 25.
        QTest::newRow("tariff") << "select count(*) from treat" << "4";
        QTest::newRow("practice details and version") << "select pracname || ' ' || ver from config" << "Parlowe Clinic 2.4.0.4";
        QTest::newRow("cases in episodes") << "select list(caseid || ':' || episode) from (select * from cases order by caseid)" << "7:1,8:2,9:1";
        // Client 3 already has episodes 1 and 2, so the next one is 3.
        QTest::newRow("client's next episode") << "select episode from patper where accnumber = 3" << "3";
        QTest::newRow("pain scores") << "select list(caseid || ':' || coalesce(admitpain, 'null')) from (select * from cases where accnumber = 3 order by caseid)" << "7:7,8:null";
        QTest::newRow("notes on the first treatments free") << "select list(treatnum) from (select treatnum from treatmentdocs order by docnum)" << "13,15";
        QTest::newRow("case notes") << "select count(*) from treatmentnotes" << "3";
        // gen_id with step 0 reads a generator without advancing it. One that lags behind its
        // table's highest key makes the single row count, giving 1. Equal is enough, since the
        // next number drawn is one higher.
        QTest::newRow("generators past every key")
            << "select count(*) from rdb$database where gen_id(gen_accnumber, 0) < (select max(accnumber) from group_) "
               "or gen_id(new_treatnum, 0) < 15 or gen_id(invoice_num, 0) < 102 or gen_id(newphysio, 0) < 21 "
               "or gen_id(new_docnumber, 0) < 12 or gen_id(gen_cons, 0) < 13 or gen_id(healthco, 0) < 5 "
               "or gen_id(gen_cases, 0) < 9 or gen_id(gen_documents, 0) < (select max(docnum) from documents)" << "0";
        QTest::newRow("letters of this installation only") << "select count(*) from documents" << "3";
        // Within a client the order is by docnum, so Invoice before Discharge also shows that the
        // letters are numbered in the order of their index.
        QTest::newRow("letters on their clients")
            << "select list(accnumber || ':' || documentdescription) from (select * from documents order by accnumber, docnum)"
            << "1:ReferralSmith,3:Invoice,3:Discharge";
    }
    void importedRows()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // A null turns into an empty string here, so a statement that unexpectedly finds nothing
        // fails against any non-empty expected text.
        QCOMPARE(imported(sql).toString(), expected);
    }

    void lettersOpenFromTheirFolder()
    {
        const QString document = imported("select document from documents where accnumber = 1").toString();
        // The document is not copied: the row holds the path of the letter inside the
        // installation, so that folder has to stay in place for letters to open.
        QCOMPARE(document, installation_->folder() + "/LETTERS/1/REF1.DOC");
        QVERIFY(QFileInfo::exists(document));
    }

    // Each row: what is wrong, and the boxes the transfer shows; no
    // practice is created and the existing one is left as it was.
    void refusals_data()
    {
        // An empty damage leaves the source whole. The boxes are listed in the order they must
        // appear.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("boxes");
        const QString cannot = TImportDataModule::CannotCreate;
        // The fixture's own practice is smith.gdb, so this name is taken. The specific warning
        // comes first, then the general message.
        QTest::newRow("practice exists") << "smith" << "" << QStringList{"This file already exists!", cannot};
        QTest::newRow("no master") << "fresh" << "master" << QStringList{cannot};
        QTest::newRow("table missing") << "fresh" << "remove invoice.dbf"
                                       << QStringList{"The Parlowe data cannot be imported:\rinvoice.dbf: the table is missing"
                                                      "\rNo practice has been created."};
        QTest::newRow("memo missing") << "fresh" << "remove customer.dbt"
                                      << QStringList{"The Parlowe data cannot be imported:\rcustomer.dbf: its memo file customer.dbt "
                                                     "is missing\rNo practice has been created."};
        // Just the start of the text is fixed, because what follows the header length is not part
        // of this check.
        QTest::newRow("table damaged") << "fresh" << "cut cases.dbf"
                                       << QStringList{"The Parlowe data cannot be imported:\rcases.dbf: its header length*"};
        QTest::newRow("column missing") << "fresh" << "without SURNAME"
                                        << QStringList{"The Parlowe data cannot be imported:\rcustomer.dbf: it has no field "
                                                       "SURNAME\rNo practice has been created."};
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, damage);
        QFETCH(QStringList, boxes);
        // A separate installation for each row, so that the damage does not reach installation_,
        // which other tests read.
        QTemporaryDir folder;
        const bench::ParloweInstallation at(folder.filePath("PX"));
        writeSmallPractice(at);
        // The transfer reads the work folder, not the original tables. The wizard steps that would
        // fill it are skipped here, so the copies are made by hand and then damaged.
        parlowe::WorkCopies().MakeWorkCopies(at.dataFolder());
        const QDir work(parlowe::workFolderOf(at.dataFolder()));
        const QString master = program_->folder.filePath("default/kestrixmaster.gdb");
        const QString kept = program_->folder.filePath("kept.gdb");
        // The master is parked outside DATA, so the folder listing is not affected. mid(7) drops
        // "remove " and leaves the file name. Cutting to 400 bytes damages the table itself, while
        // "without SURNAME" puts a well-formed but empty customer table without that field in its
        // place.
        if (damage == "master")
            QVERIFY(QFile::rename(master, kept));
        else if (damage.startsWith("remove "))
            QVERIFY(QFile::remove(work.filePath(damage.mid(7))));
        else if (damage == "cut cases.dbf")
            QVERIFY(QFile::resize(work.filePath("cases.dbf"), 400));
        else if (damage == "without SURNAME")
            bench::ParloweInstallation::Table(work.filePath("customer.dbf"), "customer.dbf", {"SURNAME"}).finish();
        // Taken after the damage and before the transfer, so any difference later comes from the
        // refused import.
        const QStringList before = dataFolderEntries(*program_);
        const QVariant clients = imported("select count(*) from patper");

        ScriptedDialogs dialogs;
        // A text ending in "*" gives the box's start.
        for (const QString& text : boxes)
            dialogs.expect(text == "This file already exists!" ? BoxKind::Warning : BoxKind::Info,
                           text.endsWith('*') ? TextMatch::startsWith(text.chopped(1)) : TextMatch(text));
        TfrmParloweImport wizard;
        prepare(wizard, at.dataFolder(), name);
        // Called straight from step 2, without choosing accounts: the refusal must not depend on
        // the steps in between.
        wizard.TransferClick();
        dialogs.verifyDone();
        // The following rows and tests use the same program folder and need the master under its
        // usual name.
        if (damage == "master")
            QVERIFY(QFile::rename(kept, master));
        QCOMPARE(dataFolderEntries(*program_), before);
        QCOMPARE(imported("select count(*) from patper"), clients);
        // The button has to be usable again after a refusal, so the user can correct the problem
        // and retry.
        QVERIFY(wizard.TransferButton->isEnabled());
    }

    // The name becomes a file of the data folder: refused before step 3.
    void plainPracticeNamesOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("separator") << "a/b";
        QTest::newRow("parent") << "..";
        QTest::newRow("control character") << "a\tb";
    }
    void plainPracticeNamesOnly()
    {
        QFETCH(QString, name);
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, TextMatch::startsWith("A practice name cannot contain"));
        TfrmParloweImport wizard;
        prepare(wizard, installation_->dataFolder(), name);
        // Trying to leave step 2 is what triggers the name check. A refusal puts the wizard back
        // on index 1 before any account is loaded.
        wizard.PageControl1->setCurrentIndex(2);
        QCOMPARE(wizard.PageControl1->currentIndex(), 1);
        QCOMPARE(wizard.AccountsList->count(), 0);
    }

    void cancelledTransferLeavesNoPractice()
    {
        const QStringList before = dataFolderEntries(*program_);
        TImportDataModule module;
        module.UserName = "SYSDBA";
        int rows = 0;
        module.onGauge = [&](qint64) { ++rows; };
        // Asks to stop from the eighth gauge call on, so the new practice is already being filled
        // when the cancel arrives and there is something to clean up.
        module.stopRequested = [&] { return rows >= 8; };
        // Relies on the work copies the wizard made in initTestCase; nothing here creates them.
        const parlowe::ImportChoice choice{"cancelled", parlowe::workFolderOf(installation_->dataFolder()), {GroupAccount}, {}};
        QCOMPARE(module.Transfer(choice), TImportDataModule::Outcome::Cancelled);
        // Shows that the cancel came through the counter and not from an earlier exit.
        QVERIFY(rows >= 8);
        QCOMPARE(dataFolderEntries(*program_), before);
    }

    void workCopiesCarryTheirMemos()
    {
        QTemporaryDir folder;
        const bench::ParloweInstallation at(folder.filePath("PX"));
        writeSmallPractice(at);
        const QDir data(at.dataFolder());
        // The table now has a memo file whose name differs in case. On a case-sensitive file
        // system it is found only if the lookup ignores case.
        QVERIFY(QFile::rename(data.filePath("customer.dbt"), data.filePath("Customer.DBT")));
        QFile original(data.filePath("customer.dbf"));
        // Offset 28 of a dBase header flags an index file that belongs to the table. The work copy
        // must have it cleared, while the original keeps its 1.
        QVERIFY(original.open(QIODevice::ReadWrite) && original.seek(28) && original.putChar('\1'));
        original.close();

        parlowe::WorkCopies().MakeWorkCopies(at.dataFolder());
        const QDir work(parlowe::workFolderOf(at.dataFolder()));
        QCOMPARE(testing::readTestFile(work.filePath("Customer.DBT")), testing::readTestFile(data.filePath("Customer.DBT")));
        QCOMPARE(testing::readTestFile(work.filePath("customer.dbf")).at(28), '\0');
        QCOMPARE(testing::readTestFile(data.filePath("customer.dbf")).at(28), '\1');
        // An empty text means no problem found, so the renamed memo is accepted in the work folder
        // as well.
        QCOMPARE(TImportDataModule::sourceProblem(work.path()), QString());
    }

    void finderKeepsToItsRootsAndNeverFollowsLinks()
    {
        QTemporaryDir folder;
        const QDir dir(folder.path());
        testing::writeTestFile(dir.filePath("root/a/Parlowe.exe"), "MZ");
        testing::writeTestFile(dir.filePath("root/b/PARLOWE.EXE"), "MZ");
        testing::writeTestFile(dir.filePath("outside/Parlowe.exe"), "MZ");
        // Three kinds of link: to a folder outside the root, to the root itself, which would make
        // a search that follows it go round in circles, and to a matching file. None may add a
        // result.
        QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("root/b/elsewhere")));
        QVERIFY(QFile::link(dir.filePath("root"), dir.filePath("root/a/loop")));
        QVERIFY(QFile::link(dir.filePath("outside/Parlowe.exe"), dir.filePath("root/Parlowe.exe")));

        TRCFindFile finder;
        finder.Roots = {dir.filePath("root")};
        finder.FindFiles("Parlowe.exe");
        // Both spellings match, as case is ignored, and each file is reported once under its real
        // path.
        QCOMPARE(finder.Files, QStringList({dir.filePath("root/a/Parlowe.exe"), dir.filePath("root/b/PARLOWE.EXE")}));

        for (const QString& root : TRCFindFile::standardRoots())
            QVERIFY2(root != "/" && !root.startsWith("/proc") && !root.startsWith("/sys"), qPrintable(root));
    }

    // The work folder's copies are never taken for the installation's letters.
    void letterIndexesOfThisInstallationOnly()
    {
        // The work folder is derived from the installation's data folder, and a copied letter
        // index placed there has the same file name the search looks for.
        const QString copy = QDir(parlowe::workFolderOf(installation_->dataFolder())).filePath("corres.dbf");
        QVERIFY(QFile::copy(installation_->folder() + "/LETTERS/1/corres.dbf", copy));
        const QStringList found = parlowe::findLetterIndexes(installation_->folder());
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the copy for later tests.
        QFile::remove(copy);
        QCOMPARE(found, QStringList({installation_->folder() + "/LETTERS/1/corres.dbf",
                                     installation_->folder() + "/LETTERS/3/corres.dbf"}));
    }

    void accountFromFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("account");
        // The account is the name of the folder directly above the index file. A name that is not
        // a number, or no folder at all, gives the text "ERROR" in place of an account.
        QTest::newRow("client folder") << "/px/LETTERS/1042/corres.dbf" << "1042";
        QTest::newRow("other folder") << "/px/LETTERS/old/corres.dbf" << "ERROR";
        QTest::newRow("root") << "/corres.dbf" << "ERROR";
    }
    void accountFromFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, account);
        QCOMPARE(parlowe::AccountFromFolder(path), account);
    }
};

// Creates the application object the widgets need, then runs initTestCase, the tests in the order
// they are declared, and cleanupTestCase.
QTEST_MAIN(TestParloweImport)
#include "tst_parloweimport.moc"
