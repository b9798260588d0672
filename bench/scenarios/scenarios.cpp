#include "bench/scenarios/scenarios.h"

#include "admin/banner.h"
#include "billing/accountcommands.h"
#include "billing/add_payment.h"
#include "billing/ageddebtorsrep.h"
#include "billing/commands.h"
#include "billing/invrun.h"
#include "billing/patient_statement.h"
#include "billing/qrmdform.h"
#include "billing/showinvoices.h"
#include "billing/selecttreatment.h"
#include "bench/scenarios/books.h"
#include "bench/scenarios/dataadmin.h"
#include "bench/scenarios/datalayer.h"
#include "bench/scenarios/diarylists.h"
#include "bench/scenarios/harness.h"
#include "bench/scenarios/listings.h"
#include "bench/scenarios/statistics.h"
#include "clients/actived.h"
#include "clients/clientsearch.h"
#include "clients/frmpatientnotes.h"
#include "clients/newpatsearch.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "diary/demdiary.h"
#include "diary/diarynet.h"
#include "letters/commands.h"
#include "letters/lettercommands.h"
#include "letters/wp1.h"
#include "platform/db/storedproc.h"
#include "platform/grid/datagrid.h"
#include "platform/net/datagrams.h"
#include "platform/report/previewwindow.h"
#include "platform/settings/paths.h"
#include "platform/settings/settings.h"
#include "platform/ui/modal.h"
#include "platform/wordproc/editor.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

namespace {

const QString User = QStringLiteral("SYSDBA");

// Rows a grid shows at once, the most a user sees without scrolling.
constexpr int Screenful = 40;
constexpr int AllRows = -1;

// ---------------------------------------------------------------- the program

// The start-up objects, made and freed in the program block's order.
void createStartUpObjects()
{
    DataModule2 = new TDataModule2;
    mainform = new Tmainform;
    Datamodule3 = new TDatamodule3(*DataModule2);
    Datamodule3->AttachMainWindow();
    frmBanner = new TfrmBanner;
    mainform->ActiveServerName = QStringLiteral("LOCAL");
    mainform->UserName = User;
}

void destroyStartUpObjects()
{
    DataModule2->IBDatabase1.close();
    delete frmBanner;
    delete mainform;
    delete Datamodule3;
    delete DataModule2;
    frmBanner = nullptr;
    mainform = nullptr;
    Datamodule3 = nullptr;
    DataModule2 = nullptr;
}

// What the login does once the user has chosen the practice.
void logIn(const QString& practice)
{
    db::Connection& connection = DataModule2->IBDatabase1;
    openPractice(connection, practice);
    mainform->Password = connection.password();
}

void logOut()
{
    DataModule2->CloseAllQueries();
    DataModule2->IBDatabase1.close();
}

// The program running with its main window shown, for the scenarios that
// work on a practice.
class ProgramSession {
public:
    ProgramSession()
    {
        createStartUpObjects();
        paintNow(*mainform);
    }
    ~ProgramSession() { destroyStartUpObjects(); }
};

// The client made current and shown on one of the client pages, painted,
// as the user leaves it before the timed step.
void showClientOnPage(int account, int page)
{
    DataModule2->OpenClient(account);
    mainform->ShowSelectedPatient();
    mainform->PageControl1->setCurrentIndex(page);
    paintNow(*mainform);
}

// ---------------------------------------------------------------- the bare database

// A connection of its own with one read-committed transaction.
struct BareDatabase {
    explicit BareDatabase(const QString& practice)
    {
        openPractice(connection, practice);
        transaction.start();
    }
    db::Connection connection;
    db::Transaction transaction{connection};
};

// A statement prepared once and reopened with new parameters.
class BareQuery {
public:
    BareQuery(BareDatabase& database, const QString& sql) : BareQuery(database, database.transaction, sql) {}
    BareQuery(BareDatabase& database, db::Transaction& transaction, const QString& sql)
        : query_(database.connection, &transaction)
    {
        query_.setSQL(sql);
    }
    // Opens with the parameter and reads up to `rows` rows (AllRows: every row).
    db::Query& read(const QVariant& value, int rows = Screenful) { return readWith(QVariantList{value}, rows); }
    // Opens with a value for each parameter, in the order they are named.
    db::Query& readWith(const QVariantList& values, int rows)
    {
        query_.close();
        const QStringList names = query_.paramNames();
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            query_.setParam(names.at(i), values.at(i));
        query_.open();
        if (rows == AllRows)
            query_.recordCount();
        else
            query_.fetchMore(rows - query_.fetchedCount());
        return query_;
    }
    // Runs a statement that returns no rows, or one (EXECUTE PROCEDURE).
    void execute(const QVariant& value) { execute(QVariantList{value}); }
    // The same with a value for each parameter, in the order they are named;
    // the row an INSERT ... RETURNING gives is the query's.
    db::Query& execute(const QVariantList& values)
    {
        const QStringList names = query_.paramNames();
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            query_.setParam(names.at(i), values.at(i));
        query_.execSQL();
        return query_;
    }

private:
    db::Query query_;
};

// What the scenarios look for in the generated practice.
struct PracticeFacts {
    int busiestClient = 0;       // the client with the most treatments
    QString idCodePrefix;        // that client's ID code, as far as its hundreds
    QString commonSurnamePrefix; // the first letters of the commonest surnames, as typed
    int largestInvoice = 0;      // the busiest client's invoice with the most lines
    int openInvoice = 0;         // an invoice not paid at all, the busiest client's when there is one
    int openInvoiceClient = 0;
    int uninvoicedClient = 0;    // the busiest client when he has private lines to invoice, else the client with most
    QDate lastTreatment;         // the practice's last working day
};

PracticeFacts readFacts(BareDatabase& database)
{
    PracticeFacts facts;
    facts.busiestClient = int(BareQuery(database, QStringLiteral(
                                                      "select first 1 ACCNUMBER from PATTREAT "
                                                      "group by ACCNUMBER order by count(*) desc"))
                                  .read({}, 1)
                                  .fieldAt(0)
                                  .asInteger());
    facts.idCodePrefix = BareQuery(database, QStringLiteral("select IDCODE from PATPER where ACCNUMBER = :account"))
                             .read(facts.busiestClient, 1)
                             .fieldAt(0)
                             .asString()
                             .left(6)
                             .toLower();
    facts.commonSurnamePrefix =
        BareQuery(database, QStringLiteral("select first 1 upper(substring(SURNAME from 1 for 3)) from PATPER "
                                           "group by 1 order by count(*) desc"))
            .read({}, 1)
            .fieldAt(0)
            .asString()
            .toLower();
    facts.largestInvoice = int(BareQuery(database, QStringLiteral(
                                                       "select first 1 INVNUMBER from PATTREAT "
                                                       "where ACCNUMBER = :account and INVNUMBER is not null "
                                                       "group by INVNUMBER order by count(*) desc, INVNUMBER"))
                                   .read(facts.busiestClient, 1)
                                   .fieldAt(0)
                                   .asInteger());
    BareQuery openInvoices(database, QStringLiteral(
                                                    "select first 1 i.INVNUMBER, i.ACCNUMBER from INVOICE i "
                                                    "where i.DATEPAID is null and i.ISGROUPINV is distinct from '1' "
                                                    "and i.ISCONTRACTINV is distinct from '1' and i.WRITTENOFF is distinct from '1' "
                                                    "and not exists (select 1 from PAYMENT p where p.INVNUMBER = i.INVNUMBER) "
                                                    "and exists (select 1 from PATPER c where c.ACCNUMBER = i.ACCNUMBER) "
                                                    "order by iif(i.ACCNUMBER = :account, 0, 1), i.INVNUMBER desc"));
    const db::Query& open = openInvoices.read(facts.busiestClient, 1);
    facts.openInvoice = int(open.fieldAt(0).asInteger());
    facts.openInvoiceClient = int(open.fieldAt(1).asInteger());
    facts.uninvoicedClient = int(BareQuery(database, QStringLiteral(
                                                         "select first 1 ACCNUMBER from PATTREAT where INVNUMBER is null "
                                                         "and ISGROUPTREAT is distinct from '1' and ISHEALTHTREAT is distinct from '1' "
                                                         "and ISCONTRACTTREAT is distinct from '1' group by ACCNUMBER "
                                                         "order by iif(ACCNUMBER = :account, 0, 1), count(*) desc"))
                                     .read(facts.busiestClient, 1)
                                     .fieldAt(0)
                                     .asInteger());
    facts.lastTreatment =
        BareQuery(database, QStringLiteral("select max(DAT_) from PATTREAT where 1 = :one")).read(1, 1).fieldAt(0).asDate();
    return facts;
}

// ---------------------------------------------------------------- 4. start-up

// Start-up reads no database: there is no bare run.
class StartUpScenario : public Scenario {
public:
    QString name() const override { return QStringLiteral("4 main window start-up to first paint"); }
    bool readsDatabase() const override { return false; }
    void program() override
    {
        createStartUpObjects();
        mainform->show();
        paintNow(*mainform);
    }
    void afterProgram() override { destroyStartUpObjects(); }
};

// ---------------------------------------------------------------- 1. login

class LoginScenario : public Scenario {
public:
    explicit LoginScenario(const QString& practice) : practice_(practice) {}
    QString name() const override { return QStringLiteral("1 login to ready"); }
    void program() override { logIn(practice_); }
    void afterProgram() override { logOut(); }
    // The rows the connection start reads: the lookups, the settings row
    // (version and practice name) and the contracts.
    void bare() override
    {
        database_ = std::make_unique<BareDatabase>(practice_);
        for (const char* sql : {"select * from physio where dormant = 0 order by surname",
                                "select * from cons order by surname", "select * from GROUP_ order by name",
                                "select * from healthco order by name", "select * from gp order by surname",
                                "select * from referral order by name", "select * from config",
                                "select * from CONTRACTS"})
            BareQuery(*database_, QLatin1String(sql)).read({}, 1);
    }
    void afterBare() override { database_.reset(); }

private:
    QString practice_;
    std::unique_ptr<BareDatabase> database_;
};

// ---------------------------------------------------------------- 2. client search

// The search window's results grid over the mode's query, searched as the
// user types (the window itself comes with the client records). Each search
// is its own read-only transaction, started before the query opens and
// committed when it closes: the bare run starts and commits one too.
class SearchScenario : public Scenario {
public:
    SearchScenario(BareDatabase& bare, ClientSearch::Mode mode, const QString& typed, const QString& what)
        : search_(DataModule2->IBDatabase1), mode_(mode), typed_(typed), what_(what),
          bareTransaction_(bare.connection), bare_(bare, bareTransaction_, ClientSearch::sql(mode))
    {
        bareTransaction_.setReadOnly(true);
        grid_.setObjectName(QStringLiteral("ClientSearchGrid"));
        grid_.resize(700, 500);
        grid_.setDataset(&search_.query(mode));
    }
    QString name() const override { return QStringLiteral("2 client search: %1").arg(what_); }
    bool interactive() const override { return true; }
    void program() override
    {
        const ClientSearch::Outcome outcome = search_.search(mode_, typed_);
        if (outcome.kind != ClientSearch::Outcome::Found)
            throw db::Error(QStringLiteral("The client search found nobody for '%1'.").arg(typed_));
        paintNow(grid_);
    }
    void bare() override
    {
        bareTransaction_.start();
        bare_.read(mode_ == ClientSearch::AccountNumber ? QVariant(typed_.toInt()) : QVariant(typed_.toUpper()));
        bareTransaction_.commit();
    }

private:
    ClientSearch search_;
    ClientSearch::Mode mode_;
    QString typed_;
    QString what_;
    db::Transaction bareTransaction_;
    BareQuery bare_;
    grid::DataGrid grid_;
};

// The search window in surname mode, a word typed into it one key at a time;
// each key searches and the list is painted before the next. The window's
// footer counts the clients found, so each search reads every row it finds:
// so does the bare run, each in a read-only transaction of its own.
class SearchAsYouTypeScenario : public Scenario {
public:
    SearchAsYouTypeScenario(BareDatabase& bare, const QString& word)
        : word_(word), bareTransaction_(bare.connection),
          bare_(bare, bareTransaction_, ClientSearch::sql(ClientSearch::Surname))
    {
        bareTransaction_.setReadOnly(true);
    }
    ~SearchAsYouTypeScenario() override { delete window_; }
    QString name() const override { return QStringLiteral("2 client search as you type '%1'").arg(word_); }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        if (!window_) {
            window_ = new TfrmNewPatSearch;
            window_->show();
            window_->setMode(ClientSearch::Surname);
        }
        window_->Edit1->clear();
        paintNow(*window_);
    }
    void program() override
    {
        for (const QChar letter : word_) {
            window_->Edit1->insert(QString(letter));
            paintNow(*window_);
        }
        if (window_->cxGrid1->isHidden())
            throw db::Error(QStringLiteral("The search window found nobody for '%1'.").arg(word_));
    }
    void bare() override
    {
        for (qsizetype typed = 1; typed <= word_.size(); ++typed) {
            bareTransaction_.start();
            bare_.read(word_.left(typed).toUpper(), AllRows);
            bareTransaction_.commit();
        }
    }

private:
    QString word_;
    db::Transaction bareTransaction_;
    BareQuery bare_;
    TfrmNewPatSearch* window_ = nullptr;
};

// The active/dormant review fetching the clients with no treatment since a
// date a year before the practice's last working day; the list is painted
// with its count, which reads every row. The bare run reads every row of
// the same statement.
class ActiveDormantScenario : public Scenario {
public:
    ActiveDormantScenario(BareDatabase& bare, const QDate& since)
        : since_(since), bare_(bare, ActiveDormantReview::sql())
    {
    }
    ~ActiveDormantScenario() override { delete window_; }
    QString name() const override { return QStringLiteral("2 active/dormant review, a year back"); }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        if (!window_) {
            window_ = new TfrmActiveD;
            window_->DateTimePicker1->setDate(since_);
        }
        window_->Review.IBQuery1.close();
        paintNow(*window_);
    }
    void program() override
    {
        window_->FetchClick();
        paintNow(*window_);
        if (window_->Review.IBQuery1.isEmpty())
            throw db::Error(QStringLiteral("The review listed nobody."));
    }
    void afterProgram() override
    {
        // Nothing was changed: the review's reading ends here.
        window_->Review.IBQuery1.close();
        if (window_->Review.IBTransaction1.active())
            window_->Review.IBTransaction1.commit();
    }
    void bare() override { bare_.read(since_, AllRows); }

private:
    QDate since_;
    BareQuery bare_;
    TfrmActiveD* window_ = nullptr;
};

// ---------------------------------------------------------------- 3. client pages

// The client search's "Select" makes the client current and its opener shows
// the client and checks the balance; then the user enters the events page
// and the account page. Each step is painted before the next.
class ClientPagesScenario : public Scenario {
public:
    ClientPagesScenario(BareDatabase& bare, int account)
        : account_(account),
          client_(bare, QStringLiteral("select * from patper where accnumber = :account")),
          loans_(bare, QStringLiteral("select count(*) from loan where accnumber = :account and datein is null")),
          balance_(bare, QStringLiteral("execute procedure PATBALANCE(:account)")),
          treatments_(bare, QStringLiteral("select * from PATTREAT where accnumber = :account order by dat_,treatnum")),
          invoices_(bare, QStringLiteral("select * from invoice where accnumber = :account")),
          payments_(bare, QStringLiteral("select * from PAYMENT where accnumber = :account"))
    {
    }
    QString name() const override { return QStringLiteral("3 client current, events and account pages"); }
    bool interactive() const override { return true; }
    void beforeProgram() override { showPage(Tmainform::PersonalPage); }
    void program() override
    {
        selectClient();
        mainform->ShowSelectedPatient();
        mainform->CheckPatientBalance();
        paintNow(*mainform);
        showPage(Tmainform::EventsPage);
        showPage(Tmainform::AccountPage);
    }
    // The client's row, loans (the account caption) and balance, all the
    // treatment lines (the events page shows the last), a screenful of
    // invoices and of payments.
    void bare() override
    {
        client_.read(account_, 1);
        loans_.read(account_, 1);
        balance_.execute(account_);
        treatments_.read(account_, AllRows);
        invoices_.read(account_);
        payments_.read(account_);
    }

private:
    // The search window's "Select".
    void selectClient() { DataModule2->OpenClient(account_); }
    static void showPage(int page)
    {
        mainform->PageControl1->setCurrentIndex(page);
        paintNow(*mainform);
    }

    int account_;
    BareQuery client_, loans_, balance_, treatments_, invoices_, payments_;
};

// ---------------------------------------------------------------- 5. give a treatment

// With the busiest client current and the events page shown: "Give
// treatment" opens the treatment window, the user picks the first line of
// the tariff and saves it, closes the window, and the events page shows the
// client's lines again with the new one. The lines given are taken away
// after each run, so every run gives to the same account.
class GiveTreatmentScenario : public Scenario {
public:
    GiveTreatmentScenario(BareDatabase& bare, int account)
        : bare_(bare),
          account_(account),
          client_(bare, QStringLiteral("select * from patper where accnumber = :account")),
          tariff_(bare, QStringLiteral("select code, sitecode, line, charge, treatnum, healthco from treat "
                                       "where healthco = :num order by line")),
          items_(bare, QStringLiteral("select prodcode, sitecode, reorderlev, line, charge, numinstock, itemnum "
                                      "from item order by line")),
          give_(bare.connection, &bare.transaction),
          treatments_(bare, QStringLiteral("select * from PATTREAT where accnumber = :account order by dat_,treatnum"))
    {
        give_.setProcedureName(QStringLiteral("GIVE_TREATMENT"));
        lastLine_ = BareQuery(bare, QStringLiteral("select max(treatnum) from pattreat where 1 = :one"))
                        .read(1, 1)
                        .fieldAt(0)
                        .value();
    }
    QString name() const override { return QStringLiteral("5 give a treatment"); }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        showClientOnPage(account_, Tmainform::EventsPage);
        previousRunner_ = ui::setModalRunner([](QDialog& dialog) {
            auto& window = static_cast<TSelectTreatment&>(dialog);
            paintNow(window);
            window.LastGrid = QStringLiteral("DB1");  // the tariff's first line, as the window opened on it
            window.SaveClick();
            paintNow(window);
            window.reject();
            return int(QDialog::Rejected);
        });
    }
    void program() override
    {
        mainform->SpeedButton1Click();
        paintNow(*mainform);
    }
    void afterProgram() override
    {
        ui::setModalRunner(previousRunner_);
        removeGivenLines();
    }
    // The client's row (the window's inputs), the tariff and the items as the
    // window lists them, the line given and committed, the two lists read
    // again on their rows, and the client's lines for the events page.
    void bare() override
    {
        const db::Query& client = client_.read(account_, 1);
        const db::Query& tariff = tariff_.read(0);
        items_.read({});
        const std::pair<const char*, QVariant> params[] = {
            {"ACCOUNT", account_},
            {"TREAT", tariff.field(QStringLiteral("LINE")).value()},
            {"AMOUNT1", tariff.field(QStringLiteral("CHARGE")).value()},
            {"PHYSIO", client.field(QStringLiteral("PHYNUMBER")).value()},
            {"EPI", client.field(QStringLiteral("EPISODE")).value()},
            {"DATE1", QDate::currentDate()},
            {"ISGROUPTREAT", QStringLiteral("0")},
            {"ISHEALTHTREAT", QStringLiteral("0")},
            {"VATRATE", 0},
            {"ISCONTRACT", QStringLiteral("0")},
            {"SITECODE", tariff.field(QStringLiteral("SITECODE")).value()},
        };
        for (const auto& [name, value] : params)
            give_.setParam(QLatin1String(name), value);
        give_.execProc();
        bare_.transaction.commit();
        tariff_.read(0);
        items_.read({});
        treatments_.read(account_, AllRows);
    }
    void afterBare() override { removeGivenLines(); }

private:
    void removeGivenLines()
    {
        db::Transaction transaction(bare_.connection);
        db::Query remove(bare_.connection, &transaction);
        remove.setSQL(QStringLiteral("delete from pattreat where treatnum > :last"));
        remove.setParam(QStringLiteral("last"), lastLine_);
        remove.execSQL();
        transaction.commit();
    }

    BareDatabase& bare_;
    int account_;
    QVariant lastLine_;
    BareQuery client_, tariff_, items_;
    db::StoredProc give_;
    BareQuery treatments_;
    ui::ModalRunner previousRunner_;
};

// ---------------------------------------------------------------- 6. invoice preview

// "Preview invoice" on the account page for the busiest client's largest
// invoice: the invoice document reads the practice's details, the client,
// the health company, the invoice, its comment and its lines, lays the
// invoice out and shows it in the preview window, painted.
class InvoicePreviewScenario : public Scenario {
public:
    InvoicePreviewScenario(BareDatabase& bare, int account, int invoice)
        : account_(account),
          invoice_(invoice),
          transaction_(bare.connection),
          config_(bare, transaction_, QStringLiteral("select * from CONFIG")),
          client_(bare, transaction_, QStringLiteral("select * from patper where accnumber = :account;")),
          company_(bare, transaction_, QStringLiteral("select * from healthco where comnumber = :comnumber")),
          invoiceRow_(bare, transaction_, QStringLiteral("select * from invoice where invnumber = :invoice")),
          comment_(bare, transaction_, QStringLiteral("select descrip from invcom where invcomnum = :commentnumber")),
          lines_(bare, transaction_, TQRMDForm(bare.connection).treatments.sql())
    {
        transaction_.setReadOnly(true);
    }
    QString name() const override { return QStringLiteral("6 invoice preview"); }
    bool interactive() const override { return true; }
    void program() override
    {
        TQRMDForm form;
        form.InvoiceNumber = invoice_;
        form.InvoiceAccount = account_;
        report::PreviewWindow window(form.Prepare());
        window.show();
        paintNow(window);
    }
    // The same rows in a read-only transaction of their own.
    void bare() override
    {
        transaction_.start();
        config_.read({}, 1);
        const db::Query& client = client_.read(account_, 1);
        company_.read(client.field(QStringLiteral("COMNUMBER")).value().toInt(), 1);
        const db::Query& invoice = invoiceRow_.read(invoice_, 1);
        comment_.read(invoice.field(QStringLiteral("INVCOMNUM")).value(), 1);
        lines_.read(invoice_, AllRows);
        transaction_.commit();
    }

private:
    int account_;
    int invoice_;
    db::Transaction transaction_;
    BareQuery config_, client_, company_, invoiceRow_, comment_, lines_;
};

// ---------------------------------------------------------------- 7. the diary

// The diary's busiest day and its busiest resource's busiest week.
struct DiaryFacts {
    QDate busiestDay;
    int busiestResource = 0;
    QDate busiestMonday;
};

DiaryFacts readDiaryFacts(BareDatabase& database)
{
    DiaryFacts facts;
    facts.busiestDay = BareQuery(database, QStringLiteral("select first 1 STARTDATE from DIARYTWO where 1 = :one "
                                                          "group by STARTDATE order by count(*) desc"))
                           .read(1, 1)
                           .fieldAt(0)
                           .asDate();
    facts.busiestResource = int(BareQuery(database, QStringLiteral("select first 1 RESOURCEID from DIARYTWO where 1 = :one "
                                                                   "group by RESOURCEID order by count(*) desc"))
                                    .read(1, 1)
                                    .fieldAt(0)
                                    .asInteger());
    facts.busiestMonday =
        BareQuery(database, QStringLiteral("select first 1 dateadd(-mod(extract(weekday from STARTDATE) + 6, 7) day to "
                                           "STARTDATE) from DIARYTWO where RESOURCEID = :resource group by 1 "
                                           "order by count(*) desc"))
            .read(facts.busiestResource, 1)
            .fieldAt(0)
            .asDate();
    return facts;
}

// What a diary's view reads, bare: the resources, the appointments and the
// blocked periods of a day, or of one resource's week.
class BareDiaryView {
public:
    BareDiaryView(BareDatabase& bare, bool week)
        : week_(week),
          resources_(bare, QStringLiteral("select * from RESOURCES order by RESORDER")),
          appointments_(bare, QStringLiteral("select ACTIVITYID, RESOURCEID, STARTDATE, STARTTIME, ENDTIME, ICONINDEX, "
                                             "SUBJECT, ACCOUNT, SHOWTIMEAS from DIARYTWO ") +
                                  (week ? QStringLiteral("where RESOURCEID = :resource and STARTDATE between :monday and :sunday")
                                        : QStringLiteral("where STARTDATE between :date1 and :date2"))),
          blocked_(bare, week ? QStringLiteral("select * from RESOURCEAVAILABILITY where RESOURCE = :resource and "
                                               "THEDATE <= :sunday and ENDDATE >= :monday")
                              : QStringLiteral("select * from RESOURCEAVAILABILITY where :date1 between THEDATE and ENDDATE"))
    {
    }
    void read(const QDate& day, int resource)
    {
        resources_.readWith({}, AllRows);
        if (week_) {
            const QDate monday = day.addDays(1 - day.dayOfWeek());
            appointments_.readWith({resource, monday, monday.addDays(6)}, AllRows);
            blocked_.readWith({resource, monday.addDays(6), monday}, AllRows);
        } else {
            appointments_.readWith({day, day}, AllRows);
            blocked_.readWith({day}, AllRows);
        }
    }

private:
    bool week_;
    BareQuery resources_, appointments_, blocked_;
};

// The diary open on another day; the user picks a day in the calendar and
// the diary reads the resources and the day (or week) and paints it. The
// diary is made once and kept, as the user keeps it open.
class DiaryScenario : public Scenario {
public:
    DiaryScenario(BareDatabase& bare, const QDate& day, int resource, bool week)
        : day_(day),
          resource_(resource),
          week_(week),
          view_(bare, week)
    {
    }
    ~DiaryScenario() override { delete diary_; }
    QString name() const override
    {
        return week_ ? QStringLiteral("7 diary week view") : QStringLiteral("7 diary day view");
    }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        if (!diary_) {
            diary_ = new TWPDiary;
            diary_->setAttribute(Qt::WA_DeleteOnClose, false);
            diary_->resize(1400, 900);
            if (week_) {
                diary_->SelectedResourceId = resource_;
                diary_->SelectedResourceCaption = QStringLiteral("Busiest");
                diary_->ViewList->setCurrentIndex(1);
            }
        }
        // Another week, so that the timed choice loads anew.
        diary_->monthcalendar1->setSelectedDate(day_.addDays(-14));
        paintNow(*diary_);
    }
    void program() override
    {
        diary_->monthcalendar1->setSelectedDate(day_);
        paintNow(*diary_);
    }
    void bare() override { view_.read(day_, resource_); }

private:
    QDate day_;
    int resource_;
    bool week_;
    TWPDiary* diary_ = nullptr;
    BareDiaryView view_;
};

// ---------------------------------------------------------------- N. the diary between stations

// Two stations of one practice in this process: station A writes
// appointments and tells the network, as its diary does after each commit;
// station B's diary, on a connection of its own, shows the busiest day and
// reads it again when it hears of a change. Each has its computer name.
class Stations {
public:
    Stations(const QString& practice, const QDate& day) : day_(day), a_(DataModule2->IBDatabase1)
    {
        openPractice(b_connection_, practice);
        settings::UserSettings().writeString(QStringLiteral("ComputerName"), QStringLiteral("STATION B"));
        b_ = std::make_unique<TWPDiary>(b_connection_);
        b_->setAttribute(Qt::WA_DeleteOnClose, false);
        b_->resize(1400, 900);
        b_->monthcalendar1->setSelectedDate(day_);
        QObject::connect(b_.get(), &TWPDiary::reloaded, [this] {
            ++reloads;
            lastReload_.start();
        });
        paintNow(*b_);
        settings::UserSettings().writeString(QStringLiteral("ComputerName"), QStringLiteral("STATION A"));
    }
    ~Stations()
    {
        b_.reset();
        b_connection_.close();
        settings::UserSettings().deleteValue(QStringLiteral("ComputerName"));
    }

    TWPDiary& b() { return *b_; }
    int reloads = 0;

    // Until B's next reload would run at once: its last one lies a pacing
    // gap behind.
    void waitForQuiet()
    {
        if (!lastReload_.isValid() || lastReload_.elapsed() >= OtherStationsReloadGap + 50)
            return;
        QEventLoop loop;
        QTimer::singleShot(int(OtherStationsReloadGap + 50 - lastReload_.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Station A books at 07:00 in the first resource's column and tells the
    // network; the new appointment's number.
    int book()
    {
        AppointmentValues values;
        values.ResourceId = b_->Resources.at(0).ResourceId;
        values.StartDate = day_;
        values.Subject = QStringLiteral("Booked at the other station");
        values.Start = 7 * 60;
        values.End = values.Start + 30;
        values.IconIndex = 1;
        a_.InsertAppointment(values);
        DiaryNetwork::SendOnce(DataModule2->IBDatabase1.databaseName(), 2, values.ActivityId);
        return values.ActivityId;
    }
    void remove(int activityId) { a_.DeleteAppointment(activityId); }
    // Handles events until B has read its view again, or `limitMs` passed.
    void waitForReload(int limitMs)
    {
        QEventLoop loop;
        QObject::connect(b_.get(), &TWPDiary::reloaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QDate day_;
    DiaryData a_;
    db::Connection b_connection_;
    std::unique_ptr<TWPDiary> b_;
    QElapsedTimer lastReload_;
};

// A booking committed at station A until station B's view is read again and
// painted (the datagram is on its way when the clock starts).
class ChangeSeenScenario : public Scenario {
public:
    ChangeSeenScenario(Stations& stations, BareDatabase& bare, const QDate& day)
        : stations_(stations), day_(day), view_(bare, false)
    {
    }
    QString name() const override { return QStringLiteral("N1 change seen by another station"); }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        stations_.waitForQuiet();
        booked_ = stations_.book();
    }
    void program() override
    {
        const int before = stations_.reloads;
        stations_.waitForReload(5000);
        if (stations_.reloads == before)
            throw db::Error(QStringLiteral("station B did not hear of the booking"));
        paintNow(stations_.b());
    }
    void afterProgram() override { stations_.remove(booked_); }
    void bare() override { view_.read(day_, 0); }

private:
    Stations& stations_;
    QDate day_;
    BareDiaryView view_;
    int booked_ = 0;
};

// A thousand change records from a third station within a second, in ten
// waves: what hearing them, reading the view again and painting it costs
// station B's thread, beside one bare read of the view. (The burst takes a
// second and the last reload waits for the pacing gap, so the time taken
// is the thread's processor time, in both runs.)
class BurstScenario : public Scenario {
public:
    BurstScenario(Stations& stations, BareDatabase& bare, const QString& practice, const QDate& day)
        : stations_(stations), file_(DatabaseFileOf(practice)), day_(day), view_(bare, false)
    {
    }
    ~BurstScenario() override
    {
        if (!reloads_.empty())
            qInfo().noquote() << name() + QStringLiteral(": reloads a burst (median): ") << median(reloads_);
    }
    QString name() const override { return QStringLiteral("N2 diary reload under a burst of 1000 changes"); }
    bool timesThreadCpu() const override { return true; }
    void beforeProgram() override { stations_.waitForQuiet(); }
    void program() override
    {
        const int before = stations_.reloads;
        std::thread sender([file = file_] { sendBurst(file); });
        QEventLoop loop;
        QTimer::singleShot(BurstMs + OtherStationsReloadGap + 300, &loop, &QEventLoop::quit);
        loop.exec();
        sender.join();
        paintNow(stations_.b());
        reloads_.push_back(stations_.reloads - before);
    }
    void bare() override { view_.read(day_, 0); }

private:
    static constexpr int BurstMs = 1000;

    // Ten waves of a hundred records, a tenth of a second apart, broadcast
    // on loopback as the diaries' own records are.
    static void sendBurst(const QString& file)
    {
        const DiaryNetSettings settings = DiaryNetSettings::read();
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(settings.ChangePort);
        to.sin_addr.s_addr = htonl(settings.BroadcastAddress.toIPv4Address());
        net::DiaryChangeRecord record;
        record.SenderComputer = QStringLiteral("STATION C");
        record.DatabaseFile = file;
        record.ChangeKind = 0;
        for (int wave = 0; wave < 10; ++wave) {
            for (int i = 0; i < 100; ++i) {
                record.AppointmentId = wave * 100 + i;
                const QByteArray datagram = net::encodeDiaryChange(record);
                ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(BurstMs / 10));
        }
        ::close(fd);
    }

    Stations& stations_;
    QString file_;
    QDate day_;
    BareDiaryView view_;
    std::vector<double> reloads_;
};

// ---------------------------------------------------------------- 8. letters

// The floor of a letter shown: the text and formats the letters window
// showed, put into a document by the toolkit alone and laid out whole at the
// width the window lays it out at (the page's text width), so that the
// ratio measures the RTF reader and the window.
class BareLetterLayout {
public:
    // Takes the body the program's run showed.
    void keepShown(const TWPForm& window)
    {
        const QTextDocument& body = *window.WPRichText1->textEdit()->document();
        fragment_ = QTextDocumentFragment(&body);
        font_ = body.defaultFont();
        option_ = body.defaultTextOption();
        width_ = body.textWidth();
    }
    bool kept() const { return !fragment_.isEmpty(); }
    void layOut() const
    {
        if (!kept())
            throw db::Error(QStringLiteral("The letter's floor was asked for before the program showed the letter."));
        QTextDocument document;
        document.setDefaultFont(font_);
        document.setDefaultTextOption(option_);
        document.setTextWidth(width_);
        QTextCursor(&document).insertFragment(fragment_);
        if (document.size().height() <= 0)  // lays out every page
            throw db::Error(QStringLiteral("The letter's floor laid out nothing."));
    }

private:
    QTextDocumentFragment fragment_;
    QFont font_;
    QTextOption option_;
    qreal width_ = 0;
};

// A standard letter for the busiest client: the side bar's "Standard" reads
// the template, merges it and shows the letters window, painted.
class MergeLetterScenario : public Scenario {
public:
    MergeLetterScenario(BareDatabase& bare, int account)
        : account_(account),
          client_(bare, QStringLiteral("select * from patper where accnumber = :account")),
          config_(bare, QStringLiteral("select pracname, pracadd1, pracadd2,pracadd3,pracadd4,pracpcode,invoicetit from config")),
          practitioner_(bare, QStringLiteral("select * from physio where phynumber = :phynumber")),
          consultant_(bare, QStringLiteral("select * from cons where consnumber = :num"))
    {
    }
    QString name() const override { return QStringLiteral("8 merge a letter"); }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        DataModule2->OpenClient(account_);
        mainform->ShowSelectedPatient();
        paintNow(*mainform);
    }
    void program() override
    {
        letters::ClientLetter(*mainform, QStringLiteral("Standard.rtf"));
        paintNow(*mainform->LettersWindow);
    }
    void afterProgram() override
    {
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        if (!floor_.kept())
            floor_.keepShown(*window);
        window->WPRichText1->setModified(false);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The template's bytes, the client's row and the rows the merge reads,
    // and the merged letter laid out.
    void bare() override
    {
        QFile file(settings::programFile(QStringLiteral("Standard.rtf")));
        if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
            throw db::Error(QStringLiteral("The standard template cannot be read."));
        const db::Query& client = client_.read(account_, 1);
        config_.read({}, 1);
        practitioner_.read(client.field(QStringLiteral("PHYNUMBER")).value(), 1);
        consultant_.read(client.field(QStringLiteral("CONSNUMBER")).value(), 1);
        floor_.layOut();
    }

private:
    int account_;
    BareQuery client_, config_, practitioner_, consultant_;
    BareLetterLayout floor_;
};

// A stored letter of a hundred pages opened from the client's letter list:
// read into the letters window, shown, then scrolled to its end.
class OpenLongLetterScenario : public Scenario {
public:
    explicit OpenLongLetterScenario(BareDatabase& bare)
        : path_(folder_.filePath(QStringLiteral("long letter.rtf"))),
          letter_(bare, QStringLiteral("select * from letter where filename = :filename"))
    {
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly) || file.write(longLetter()) <= 0)
            throw db::Error(QStringLiteral("The long letter cannot be written."));
    }
    QString name() const override { return QStringLiteral("8 open a 100-page letter"); }
    bool interactive() const override { return true; }
    void program() override
    {
        window_ = std::make_unique<TWPForm>(mainform);
        window_->LoadFile(path_);
        paintNow(*window_);
        QTextEdit* edit = window_->WPRichText1->textEdit();
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
        paintNow(*window_);
    }
    void afterProgram() override
    {
        if (!floor_.kept())
            floor_.keepShown(*window_);
        window_.reset();
    }
    // The letter's row, the file's bytes and the letter laid out.
    void bare() override
    {
        letter_.read(path_, 1);
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().isEmpty())
            throw db::Error(QStringLiteral("The long letter cannot be read."));
        floor_.layOut();
    }

private:
    // About a hundred A4 pages: a letterhead, a table, and paragraphs in two fonts.
    static QByteArray longLetter()
    {
        QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                       "{\\info{\\title Progress report}}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1440\\margb1440"
                       "{\\header\\pard\\qr\\f0\\fs28\\b Riverside Physiotherapy\\par}"
                       "{\\footer\\pard\\qc\\f0\\fs16 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
                       "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\r\n");
        for (int i = 1; i <= 1100; ++i) {
            if (i % 50 == 1) {
                rtf += "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\f0\\fs20\\b Date\\cell Treatment\\cell Charge\\cell\\row"
                       "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\f0\\fs20 01/03/2024\\cell Assessment\\cell 45.00\\cell\\row\r\n";
            }
            rtf += "\\pard\\plain\\sa120\\qj\\f" + QByteArray::number(i % 2) + "\\fs22 Paragraph " + QByteArray::number(i) +
                   ": the client reports {\\b less pain} on waking and {\\i better movement} in the shoulder after the "
                   "exercises; range of movement was measured again today and the home programme was reviewed.\\par\r\n";
        }
        return rtf + "}";
    }

    QTemporaryDir folder_;
    QString path_;
    BareQuery letter_;
    std::unique_ptr<TWPForm> window_;
    BareLetterLayout floor_;
};

// ---------------------------------------------------------------- 9. pay an invoice

// With the client's account page shown on an invoice nothing has been paid
// on: "Pay Invoice" opens the payment window, the user pays the amount it
// offers (the whole invoice), the window records it, commits and closes, and
// the account page shows the invoice paid. The invoice is unpaid again after
// each run.
class PayInvoiceScenario : public Scenario {
public:
    PayInvoiceScenario(BareDatabase& bare, int account, int invoice)
        : bare_(bare),
          account_(account),
          invoice_(invoice),
          client_(bare, QStringLiteral("select * from patper where accnumber = :account")),
          invoiceRow_(bare, QStringLiteral("select invnumber, accnumber, datepaid, partpaid, invoicetotal as amount "
                                           "from invoice where invnumber = :invoice")),
          methods_(bare, QStringLiteral("select * from METHODPY order by methodpay")),
          company_(bare, QStringLiteral("select name from healthco where comnumber = :company")),
          lock_(bare, QStringLiteral("select invnumber from invoice where invnumber = :invoice with lock")),
          markPaid_(bare, QStringLiteral(
                              "update invoice set datepaid = current_date, partpaid = null where invnumber = :invoice")),
          pay_(bare.connection, &bare.transaction),
          invoices_(bare, QStringLiteral("select * from invoice where accnumber = :account")),
          payments_(bare, QStringLiteral("select * from PAYMENT where accnumber = :account"))
    {
        pay_.setProcedureName(QStringLiteral("GEN_NEW_PAYMENT"));
    }
    QString name() const override { return QStringLiteral("9 pay an invoice"); }
    bool interactive() const override { return true; }
    void beforeProgram() override
    {
        DataModule2->OpenClient(account_);
        mainform->ShowSelectedPatient();
        mainform->PageControl1->setCurrentIndex(Tmainform::AccountPage);
        DataModule2->getinvoices.locate(QStringLiteral("INVNUMBER"), {invoice_});
        paintNow(*mainform);
        previousRunner_ = ui::setModalRunner([](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            paintNow(window);
            window.MethodCombo->setCurrentIndex(0);
            window.JustPay->click();
            return window.result();
        });
    }
    void program() override
    {
        billing::Payinvoice1Click();
        paintNow(*mainform);
    }
    void afterProgram() override
    {
        ui::setModalRunner(previousRunner_);
        unpay();
    }
    // What the window reads (the invoice, the methods, the client's company),
    // the payment recorded and the invoice marked under its lock, the commit,
    // and the account page's client, invoices and payments read again.
    void bare() override
    {
        const db::Query& client = client_.read(account_, 1);
        const double total = invoiceRow_.read(invoice_, 1).field(QStringLiteral("AMOUNT")).asFloat();
        methods_.read({});
        company_.read(client.field(QStringLiteral("COMNUMBER")).value(), 1);
        lock_.read(invoice_, 1);
        const std::pair<const char*, QVariant> params[] = {
            {"ACCOUNT", account_},      {"AMOUNT", total},        {"PAYFROM1", QStringLiteral("Payer")},
            {"METHOD", QStringLiteral("Cash")}, {"CHEQUENUM", QVariant()}, {"INVNUMBER", invoice_},
            {"PAYOVER", 0.0},
        };
        for (const auto& [name, value] : params)
            pay_.setParam(QLatin1String(name), value);
        pay_.execProc();
        markPaid_.execute(invoice_);
        bare_.transaction.commit();
        client_.read(account_, 1);
        invoices_.read(account_);
        payments_.read(account_);
    }
    void afterBare() override { unpay(); }

private:
    void unpay()
    {
        db::Transaction transaction(bare_.connection);
        db::StoredProc unpayInvoice(bare_.connection, &transaction);
        unpayInvoice.setProcedureName(QStringLiteral("UNPAY_INVOICE"));
        unpayInvoice.setParam(QStringLiteral("INVOICE"), invoice_);
        unpayInvoice.execProc();
        transaction.commit();
    }

    BareDatabase& bare_;
    int account_;
    int invoice_;
    BareQuery client_, invoiceRow_, methods_, company_, lock_, markPaid_;
    db::StoredProc pay_;
    BareQuery invoices_, payments_;
    ui::ModalRunner previousRunner_;
};

// ---------------------------------------------------------------- 9. invoice all uninvoiced treatments

// With the client's events page shown: "Invoice all uninvoiced treatments"
// puts every uninvoiced private line on one invoice, commits, and the events
// page shows the lines with their invoice number. The invoice is deleted
// after each run, which leaves its lines uninvoiced again.
class InvoiceAllScenario : public Scenario {
public:
    InvoiceAllScenario(BareDatabase& bare, int account)
        : bare_(bare),
          account_(account),
          uninvoiced_(bare, QStringLiteral(
                                "select count(*) from pattreat where accnumber = :account and invnumber is null "
                                "and isgrouptreat is distinct from '1' and ishealthtreat is distinct from '1' "
                                "and iscontracttreat is distinct from '1'")),
          invoice_(bare.connection, &bare.transaction),
          client_(bare, QStringLiteral("select * from patper where accnumber = :account")),
          treatments_(bare, QStringLiteral("select * from PATTREAT where accnumber = :account order by dat_,treatnum"))
    {
        invoice_.setProcedureName(QStringLiteral("GEN_NEW_INVOICE"));
        lastInvoice_ = BareQuery(bare, QStringLiteral("select max(invnumber) from invoice where 1 = :one"))
                           .read(1, 1)
                           .fieldAt(0)
                           .value();
    }
    QString name() const override { return QStringLiteral("9 invoice all uninvoiced treatments"); }
    bool interactive() const override { return true; }
    void beforeProgram() override { showClientOnPage(account_, Tmainform::EventsPage); }
    void program() override
    {
        billing::ToolButton2Click();
        paintNow(*mainform);
    }
    void afterProgram() override { removeInvoices(); }
    // The lines counted, invoiced and committed, the client and all the
    // client's lines read again for the events page.
    void bare() override
    {
        uninvoiced_.read(account_, 1);
        invoice_.setParam(QStringLiteral("ACCOUNT"), account_);
        invoice_.execProc();
        bare_.transaction.commit();
        client_.read(account_, 1);
        treatments_.read(account_, AllRows);
    }
    void afterBare() override { removeInvoices(); }

private:
    void removeInvoices()
    {
        db::Transaction transaction(bare_.connection);
        db::Query remove(bare_.connection, &transaction);
        remove.setSQL(QStringLiteral("delete from invoice where invnumber > :last"));
        remove.setParam(QStringLiteral("last"), lastInvoice_);
        remove.execSQL();
        transaction.commit();
    }

    BareDatabase& bare_;
    int account_;
    QVariant lastInvoice_;
    BareQuery uninvoiced_;
    db::StoredProc invoice_;
    BareQuery client_, treatments_;
};

// ---------------------------------------------------------------- 9. private invoice run

// The private invoice run over the practice's last month, which the
// generator leaves uninvoiced: the wizard's selection opened for the month,
// then "Create all invoices" of the run window without printing (each
// invoice numbered, inserted, its lines stamped and committed on its own,
// the progress bar kept painted), and the emptied selection read again. The
// invoices are deleted after each run, which leaves their lines uninvoiced.
class PrivateRunScenario : public Scenario {
public:
    PrivateRunScenario(BareDatabase& bare, const QDate& last)
        : bare_(bare),
          from_(last.year(), last.month(), 1),
          to_(last),
          selection_(bare, QStringLiteral(
                               "select t.ACCNUMBER, iif(t.ISHEALTHTREAT = '1', '1', '0') from PATTREAT t "
                               "where t.INVNUMBER is null and t.DAT_ between :date1 and :date2 "
                               "and t.ISGROUPTREAT is distinct from '1' and t.ISCONTRACTTREAT is distinct from '1' "
                               "group by 1, 2")),
          insert_(bare, QStringLiteral("insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, ISGROUPINV, PRINTCOUNT, "
                                       "ISHEALTHINV) values (gen_id(INVOICE_NUM, 1), :account, current_date, '0', 0, "
                                       ":health) returning INVNUMBER")),
          stamp_(bare, QStringLiteral("update PATTREAT t set t.INVNUMBER = :invoice where t.ACCNUMBER = :account "
                                      "and t.INVNUMBER is null and t.DAT_ between :date1 and :date2 "
                                      "and t.ISGROUPTREAT is distinct from '1' and t.ISCONTRACTTREAT is distinct from '1' "
                                      "and iif(t.ISHEALTHTREAT = '1', '1', '0') = :health"))
    {
        lastInvoice_ = BareQuery(bare, QStringLiteral("select max(invnumber) from invoice where 1 = :one"))
                           .read(1, 1)
                           .fieldAt(0)
                           .value();
        invoices_ = selection_.readWith({from_, to_}, AllRows).recordCount();
        bare_.transaction.commit();
    }
    ~PrivateRunScenario() override
    {
        delete window_;
        delete wizard_;
    }
    QString name() const override
    {
        return QStringLiteral("9 private invoice run for one month (%1 invoices)").arg(invoices_);
    }
    void beforeProgram() override
    {
        if (!wizard_) {
            wizard_ = new TInvRun;
            window_ = new TShowInvoices(wizard_);
            window_->setAttribute(Qt::WA_DeleteOnClose, false);
            window_->RunDateFrom = from_;
            window_->RunDateTo = to_;
            window_->RunToPrinter = false;
            window_->setSelection(&wizard_->InvoicesToPrint);
        }
        wizard_->InvoicesToPrint.close();
        paintNow(*window_);
    }
    void program() override
    {
        db::Query& selection = wizard_->InvoicesToPrint;
        selection.setParam(QStringLiteral("date1"), from_);
        selection.setParam(QStringLiteral("date2"), to_);
        selection.open();
        const billing::RunOutcome outcome = window_->RunAll(false);
        if (outcome.created.size() != invoices_)
            throw db::Error(QStringLiteral("the run made %1 of %2 invoices").arg(outcome.created.size()).arg(invoices_));
        paintNow(*window_);
    }
    void afterProgram() override { removeInvoices(); }
    // The month's accounts, then for each its invoice numbered and inserted,
    // its lines stamped and the commit.
    void bare() override
    {
        db::Query& accounts = selection_.readWith({from_, to_}, AllRows);
        std::vector<std::pair<int, QString>> rows;
        for (accounts.first(); !accounts.eof(); accounts.next())
            rows.emplace_back(int(accounts.fieldAt(0).asInteger()), accounts.fieldAt(1).asString());
        bare_.transaction.commit();
        for (const auto& [account, health] : rows) {
            db::Query& invoice = insert_.execute({account, health});
            stamp_.execute({invoice.fieldAt(0).value(), account, from_, to_, health});
            bare_.transaction.commit();
        }
    }
    void afterBare() override { removeInvoices(); }

private:
    void removeInvoices()
    {
        db::Transaction transaction(bare_.connection);
        db::Query remove(bare_.connection, &transaction);
        remove.setSQL(QStringLiteral("delete from invoice where invnumber > :last"));
        remove.setParam(QStringLiteral("last"), lastInvoice_);
        remove.execSQL();
        transaction.commit();
    }

    BareDatabase& bare_;
    QDate from_, to_;
    QVariant lastInvoice_;
    int invoices_ = 0;
    BareQuery selection_, insert_, stamp_;
    TInvRun* wizard_ = nullptr;
    TShowInvoices* window_ = nullptr;
};

// ---------------------------------------------------------------- C. case notes

// With the busiest client on the events page: "Enter patient notes" opens
// the case notes, which list the client's episodes, show the case history
// of the first with its lookups and the episode's treatments, and the first
// treatment's SOAP note and picture; the user turns to the "Treatments"
// page. Each step is painted.
class CaseNotesScenario : public Scenario {
public:
    CaseNotesScenario(BareDatabase& bare, int account)
        : account_(account),
          episodes_(bare, QStringLiteral("select distinct episode from cases where accnumber = :account order by episode")),
          case_(bare, QStringLiteral("select * from cases where accnumber = :account and episode = :epi order by episode")),
          practitioners_(bare, QStringLiteral("select * from PHYSIO order by surname, first")),
          referrals_(bare, QStringLiteral("select * from REFERRAL order by name")),
          outcomes_(bare, QStringLiteral("select * from OUTOPTS where outcome='1' order by caption")),
          statuses_(bare, QStringLiteral("select * from OUTOPTS where discharge = '1' order by caption")),
          treatments_(bare, QStringLiteral("select dat_, line, treatnum from pattreat where accnumber = :account and "
                                           "episode = :case order by dat_, treatnum")),
          count_(bare, QStringLiteral("select count(*) from pattreat where accnumber = :account and episode = :case")),
          documents_(bare, QStringLiteral("SELECT * FROM TREATMENTDOCS WHERE TREATNUM = :TREATMENT"))
    {
        if (episodes_.read(account_, 1).eof())
            throw db::Error(QStringLiteral("The busiest client has no case history."));
    }
    QString name() const override { return QStringLiteral("C1 open the case notes of the busiest client"); }
    bool interactive() const override { return true; }
    // The window is left open by the timed run and closed after it, as
    // before: closing reads the events page's lines again.
    void beforeProgram() override
    {
        showClientOnPage(account_, Tmainform::EventsPage);
        previousRunner_ = ui::setModalRunner([this](QDialog& dialog) {
            window_ = &static_cast<TPatientNotes&>(dialog);
            paintNow(*window_);
            window_->PageControl1->setCurrentIndex(TreatmentsPage);
            paintNow(*window_);
            return int(QDialog::Rejected);
        });
    }
    void program() override { OpenPatientNotes(); }
    void afterProgram() override
    {
        ui::setModalRunner(previousRunner_);
        const bool nothingShown = !window_ || window_->data.Picture().image.isNull() ||
                                  window_->data.SoapNote().body()->isEmpty();
        if (window_)
            window_->reject();
        window_ = nullptr;
        if (nothingShown)
            throw db::Error(QStringLiteral("The case notes showed no note or picture for the first treatment."));
    }
    // The episodes, the chosen case, the lookups, a screenful of the
    // episode's treatments and their count, the first treatment's note and
    // picture.
    void bare() override
    {
        const QVariant episode = episodes_.read(account_, AllRows).fieldAt(0).value();
        case_.readWith({account_, episode}, 1);
        for (BareQuery* lookup : {&practitioners_, &referrals_, &outcomes_, &statuses_})
            lookup->read({}, AllRows);
        const QVariant treatment = treatments_.readWith({account_, episode}, Screenful).fieldAt(2).value();
        count_.readWith({account_, episode}, 1);
        const db::Query& documents = documents_.read(treatment, 1);
        if (documents.field(QStringLiteral("SOAP")).asBytes().isEmpty() ||
            documents.field(QStringLiteral("PICTURE")).asBytes().isEmpty())
            throw db::Error(QStringLiteral("The first treatment of the busiest client has no note or picture."));
    }

private:
    static constexpr int TreatmentsPage = 2;

    int account_;
    BareQuery episodes_, case_, practitioners_, referrals_, outcomes_, statuses_, treatments_, count_, documents_;
    TPatientNotes* window_ = nullptr;
    ui::ModalRunner previousRunner_;
};

// ---------------------------------------------------------------- G. getting paid

// The financial side bar's "Private Aged Debtors": the report reads the
// practice's details and the unpaid private invoices a month old and more,
// lays them out by age and shows them in the preview window, painted.
class AgedDebtorsScenario : public Scenario {
public:
    explicit AgedDebtorsScenario(BareDatabase& bare)
        : transaction_(bare.connection),
          config_(bare, transaction_, QStringLiteral("select * from CONFIG")),
          invoices_(bare, transaction_, billing::AgedDebtorsReport::invoicesSql(billing::DebtorKind::Private))
    {
        transaction_.setReadOnly(true);
    }
    QString name() const override { return QStringLiteral("G1 aged debtors, private"); }
    void program() override
    {
        TAgedDebts report;
        report::PreviewWindow window(report.Prepare());
        window.show();
        paintNow(window);
    }
    // The same rows in a read-only transaction of their own.
    void bare() override
    {
        transaction_.start();
        config_.read({}, 1);
        invoices_.readWith({}, AllRows);
        transaction_.commit();
    }

private:
    db::Transaction transaction_;
    BareQuery config_, invoices_;
};

// The account page's statement for the busiest client, with the treatments:
// the client's treatments, invoices and payments with their sums and the
// balance, laid out and shown in the preview window, painted.
class StatementScenario : public Scenario {
public:
    StatementScenario(BareDatabase& bare, int account)
        : account_(account),
          transaction_(bare.connection),
          config_(bare, transaction_, QStringLiteral("select * from CONFIG")),
          client_(bare, transaction_, TPatientStatement(bare.connection).Patient_Search.sql()),
          treatments_(bare, transaction_, TPatientStatement(bare.connection).treatments.sql()),
          invoices_(bare, transaction_, TPatientStatement(bare.connection).invoices.sql()),
          payments_(bare, transaction_, TPatientStatement(bare.connection).payments.sql()),
          balance_(bare, transaction_, QStringLiteral("execute procedure PATBALANCE(:account)"))
    {
        transaction_.setReadOnly(true);
    }
    QString name() const override { return QStringLiteral("G2 statement of the busiest client"); }
    void program() override
    {
        TPatientStatement statement;
        statement.StatementAccount = account_;
        report::PreviewWindow window(statement.Prepare());
        window.show();
        paintNow(window);
    }
    // The same rows in a read-only transaction of their own.
    void bare() override
    {
        transaction_.start();
        config_.read({}, 1);
        client_.read(account_, 1);
        for (BareQuery* rows : {&treatments_, &invoices_, &payments_})
            rows->read(account_, AllRows);
        balance_.execute(account_);
        transaction_.commit();
    }

private:
    int account_;
    db::Transaction transaction_;
    BareQuery config_, client_, treatments_, invoices_, payments_, balance_;
};

}  // namespace

std::vector<Figure> runScenarios(const QString& practice, int repeats, const QString& only,
                                 const std::function<void(const Figure&)>& done)
{
    UnattendedDialogs dialogs;
    std::vector<Figure> figures;
    const auto run = [&](Scenario& scenario) {
        if (!scenario.name().startsWith(only))
            return;
        const Figure figure = measure(scenario, repeats);
        const QStringList boxes = dialogs.takeTexts();
        if (!boxes.isEmpty())
            throw db::Error(QStringLiteral("%1 showed: %2").arg(scenario.name(), boxes.join(QStringLiteral(" | "))));
        figures.push_back(figure);
        if (done)
            done(figure);
    };

    // Start-up makes and frees the start-up objects itself, so it goes first.
    StartUpScenario startUp;
    run(startUp);

    ProgramSession session;
    LoginScenario login(practice);
    run(login);
    // On a copy of the practice, taken before any scenario writes to it.
    if (QStringLiteral("A").startsWith(only) || only.startsWith(QStringLiteral("A"))) {
        if (throughServer())
            qInfo("The data care scenarios (A) are not run through the server: they copy, restore and swap "
                  "practice files in a program folder of their own and run tools on the files themselves.");
        else
            runDataAdminScenarios(practice, run);
    }

    logIn(practice);
    BareDatabase bare(practice);
    const PracticeFacts facts = readFacts(bare);
    SearchScenario bySurname(bare, ClientSearch::Surname, facts.commonSurnamePrefix,
                             QStringLiteral("surname '%1'").arg(facts.commonSurnamePrefix));
    SearchScenario byAccount(bare, ClientSearch::AccountNumber, QString::number(facts.busiestClient),
                             QStringLiteral("account number"));
    SearchScenario byIdCode(bare, ClientSearch::IdCode, facts.idCodePrefix,
                            QStringLiteral("ID code '%1'").arg(facts.idCodePrefix));
    SearchAsYouTypeScenario asYouType(bare, QStringLiteral("williams"));
    ActiveDormantScenario review(bare, facts.lastTreatment.addYears(-1));
    for (Scenario* search : std::initializer_list<Scenario*>{&bySurname, &byAccount, &byIdCode, &asYouType, &review})
        run(*search);
    ClientPagesScenario pages(bare, facts.busiestClient);
    run(pages);
    billing::attachCommands(*mainform);
    GiveTreatmentScenario giveTreatment(bare, facts.busiestClient);
    run(giveTreatment);
    letters::attachCommands(*mainform);
    MergeLetterScenario mergeLetter(bare, facts.busiestClient);
    run(mergeLetter);
    OpenLongLetterScenario longLetter(bare);
    run(longLetter);
    InvoicePreviewScenario invoicePreview(bare, facts.busiestClient, facts.largestInvoice);
    run(invoicePreview);
    PayInvoiceScenario payInvoice(bare, facts.openInvoiceClient, facts.openInvoice);
    run(payInvoice);
    InvoiceAllScenario invoiceAll(bare, facts.uninvoicedClient);
    run(invoiceAll);
    PrivateRunScenario privateRun(bare, facts.lastTreatment);
    run(privateRun);
    CaseNotesScenario caseNotes(bare, facts.busiestClient);
    run(caseNotes);
    AgedDebtorsScenario agedDebtors(bare);
    run(agedDebtors);
    StatementScenario statement(bare, facts.busiestClient);
    run(statement);
    runDataLayerScenarios(practice, run);
    if (QStringLiteral("L").startsWith(only) || only.startsWith(QStringLiteral("L")))
        runListingScenarios(practice, run);
    if (QStringLiteral("S").startsWith(only) || only.startsWith(QStringLiteral("S")))
        runStatisticsScenarios(practice, run);
    if (QStringLiteral("B").startsWith(only) || only.startsWith(QStringLiteral("B")))
        runBookScenarios(practice, run);

    const DiaryFacts diary = readDiaryFacts(bare);
    if (QStringLiteral("N").startsWith(only) || only.startsWith(QStringLiteral("N"))) {
        // Gone before the diary's own scenarios, so that no other diary hears.
        Stations stations(practice, diary.busiestDay);
        ChangeSeenScenario changeSeen(stations, bare, diary.busiestDay);
        run(changeSeen);
        BurstScenario burst(stations, bare, practice, diary.busiestDay);
        run(burst);
    }
    DiaryScenario dayView(bare, diary.busiestDay, 0, false);
    run(dayView);
    // The Wednesday of the busiest week.
    DiaryScenario weekView(bare, diary.busiestMonday.addDays(2), diary.busiestResource, true);
    run(weekView);
    if (QStringLiteral("7").startsWith(only) || only.startsWith(QStringLiteral("7")))
        runDiaryListScenarios(practice, run);

    std::stable_sort(figures.begin(), figures.end(),
                     [](const Figure& a, const Figure& b) { return a.scenario.left(1) < b.scenario.left(1); });
    return figures;
}

}  // namespace bench
