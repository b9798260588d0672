#include "core/datamod.h"

#include "core/common.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "database/privileges.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/money.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include "platform/grid/datagrid.h"
#include <QToolBox>
#include <QToolButton>

#include <cmath>

TDataModule2* DataModule2 = nullptr;

const QString TDataModule2::ProgramVersion = QStringLiteral("2.4.0.4");

namespace {

// To the penny as money rounds everywhere (1.005 is 1.01 in a grid as in a box).
double roundedToCents(Money amount) { return amount.roundedToPenny().toDouble(); }

QString yesNo(const db::Field& field)
{
    return field.asString() == QLatin1String("1") ? QStringLiteral("Yes") : QStringLiteral("No");
}

using Captions = std::initializer_list<std::pair<const char*, const char*>>;

// The grids show a field by its caption, not its column name.
void showCaptions(db::Query& q, Captions captions)
{
    for (const auto& [name, caption] : captions) {
        if (db::Field* f = q.findField(QLatin1String(name)))
            f->setDisplayLabel(QLatin1String(caption));
    }
}

void showAsMoney(db::Query& q, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (db::Field* f = q.findField(QLatin1String(name)))
            f->setCurrency(true);
    }
}

// The account page's invoices and payments, every column they read.
const Captions InvoiceCaptions = {
    {"INVNUMBER", "Invoice"},          {"ACCNUMBER", "Account"},
    {"DAT_", "Date"},                  {"IDCODE", "ID Code"},
    {"GROU_", "Group name"},           {"GROUPNUM", "Group number"},
    {"ISGROUPINV", "Group Inv?"},      {"ISHEALTHINV", "Health Inv?"},
    {"ISCONTRACTINV", "Contract Inv?"}, {"CONTRACTAMOUNT", "Monthly amount"},
    {"DATEPAID", "Date Paid"},         {"PARTPAID", "Part paid"},
    {"PAID", "Paid"},                  {"PAYNUMBER", "Payment"},
    {"WRITTENOFF", "Written off"},     {"WRITTENOFFDATE", "Date written off"},
    {"INVCOMNUM", "Comment number"},   {"COMMENT", "Comment"},
    {"PRINTCOUNT", "Print count"},     {"CHOSEN", "Chosen"},
    {"INVOICETOTAL", "Invoice Amount"}, {"PAYMENTSMADE", "Payments made"},
    {"calc1", "Group invoice"},        {"calc2", "Health Co invoice"},
    {"balance", "Balance"},            {"WRITTENOFFAMOUNT", "Amount written off"}};
const Captions PaymentCaptions = {
    {"PAYNUMBER", "Payment"},     {"ACCNUMBER", "Account"},     {"INVNUMBER", "Invoice"},
    {"PAYDATE", "Date"},          {"PAYAMOUNT", "Amount"},      {"PAYOVER", "Overpaid"},
    {"PAYFROM", "Received from"}, {"METHODPAY", "Method"},      {"CHEQUENUM", "Cheque Number"},
    {"BANKSLIP", "Slip"},         {"IDCODE", "ID Code"},        {"GROU_", "Group name"},
    {"PAYTYPE", "Type"},          {"PICKED", "Picked"},         {"methodlookup", "Payment method"}};

// Columns the invoice datasets write, by INVNUMBER.
const QStringList InvoiceColumns = {
    QStringLiteral("DAT_"),      QStringLiteral("INVCOMNUM"),  QStringLiteral("DATEPAID"),
    QStringLiteral("PAID"),      QStringLiteral("ISGROUPINV"), QStringLiteral("GROU_"),
    QStringLiteral("PARTPAID"),  QStringLiteral("PAYNUMBER"),  QStringLiteral("PRINTCOUNT"),
    QStringLiteral("CHOSEN"),    QStringLiteral("GROUPNUM"),   QStringLiteral("COMMENT"),
    QStringLiteral("ISHEALTHINV")};
const QStringList WriteOffColumns = {QStringLiteral("WRITTENOFF"), QStringLiteral("WRITTENOFFDATE")};

void showInfo(const std::exception& e) { ui::dialogs().info(ExceptionMessage(e)); }

using SharedList = db::Query TDataModule2::*;

// The lookup lists in the order ReopenLookups reads them, each with the
// table it reads.
const std::pair<SharedList, const char*> LookupLists[] = {
    {&TDataModule2::GetHealthCos, "HEALTHCO"}, {&TDataModule2::GetPhysios, "PHYSIO"},
    {&TDataModule2::getgps, "GP"},             {&TDataModule2::GetCons, "CONS"},
    {&TDataModule2::GetGroups, "GROUP_"},      {&TDataModule2::getreferrals, "REFERRAL"}};

// The Health Co. and Groups pages' lists of a company's or a group's
// members, invoices and payments, each with the page that shows it.
const std::pair<SharedList, int> MemberLists[] = {{&TDataModule2::gethealthpats, Tmainform::HealthCoPage},
                                                  {&TDataModule2::getgrouppats, Tmainform::GroupsPage}};

bool pageShown(int page) { return !mainform || mainform->currentPage() == page; }

// One row stamping each lookup list's table, in the order of LookupLists:
// its row count and the sum of its rows' record versions (the number of the
// transaction that wrote each row as it now stands). A committed insert,
// change or deletion moves the stamp, whichever station made it; no station
// tells the others of such saves.
//
// Its last column counts the items client :account has on loan: the
// caption that shows them is made again as the client's row is read again
// after a commit, right after the stamps, and so needs no statement of its own.
QString lookupStampsSql()
{
    QStringList stamps;
    for (const auto& [list, table] : LookupLists)
        stamps << QStringLiteral("(select count(*) || '/' || coalesce(sum(rdb$record_version), 0) from %1)")
                      .arg(QLatin1String(table));
    stamps << QStringLiteral("(select count(*) from loan where accnumber = :account and datein is null)");
    return QStringLiteral("select ") + stamps.join(QStringLiteral(", ")) + QStringLiteral(" from rdb$database");
}

// The file part of a connection string ("server:C:\\data\\x.gdb" -> "x.gdb").
QFileInfo practiceFile(const QString& connectionString)
{
    return QFileInfo(QString(connectionString).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

}  // namespace

TDataModule2::TDataModule2(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule2"));
    IBDatabase1.setDefaultTransaction(&IBTransaction1);
    // The version check only reads. A read-only transaction starts without
    // the header write that forced writes make every login wait for.
    ConfigTrans.setReadOnly(true);
    // Read only and read committed, it may stay open all day: the database
    // keeps no old row versions for it.
    LookupTrans.setReadOnly(true);
    IBDatabase1.afterConnect = [this] { IBDatabase10AfterConnect(); };
    IBDatabase1.beforeDisconnect = [this] { IBDatabase10BeforeDisconnect(); };
    IBDatabase1.afterDisconnect = [this] { IBDatabase10AfterDisconnect(); };
    IBDatabase1.onConnectionLost = [](const db::Error& loss) {
        if (mainform)
            mainform->ConnectionLost(loss);
    };
    setupQueries();
}

TDataModule2::~TDataModule2()
{
    IBDatabase1.afterConnect = nullptr;
    IBDatabase1.beforeDisconnect = nullptr;
    IBDatabase1.afterDisconnect = nullptr;
    IBDatabase1.onConnectionLost = nullptr;
    for (db::Query* q : queries()) {
        q->afterClose.clear();
        q->beforeClose.clear();
    }
    if (DataModule2 == this)
        DataModule2 = nullptr;
}

QList<db::Query*> TDataModule2::queries()
{
    return {&Patient_search, &GetPhysios,  &getgps,      &GetCons,          &GetHealthCos,
            &GetGroups,      &getreferrals, &gethealthpats, &GetTreatments, &getitems,
            &getinvoices,    &getpayments, &GetGroupInvoices, &getgrouppats, &ConfigVer};
}

void TDataModule2::setupQueries()
{
    Patient_search.setSQL(QStringLiteral("select * from patper where accnumber = :account"));
    Patient_search.setParam(QStringLiteral("account"), 0);
    Patient_search.afterOpen = [this](db::Query& q) { Patient_SearchAfterOpen(q); };
    Patient_search.beforeClose = [this](db::Query& q) { Patient_SearchBeforeClose(q); };
    Patient_search.afterClose = [this](db::Query& q) { Patient_SearchAfterClose(q); };
    Patient_search.afterInsert = [this](db::Query& q) { Patient_SearchNewRecord(q); };
    Patient_search.beforePost = [this](db::Query& q) { Patient_SearchBeforePost(q); };
    Patient_search.afterScroll = [this](db::Query& q) { Patient_SearchAfterScroll(q); };
    Patient_search.onPostError = [](db::Query&, const db::Error& e) {
        ui::dialogs().info(e.userText());
        throw db::Abort();
    };

    GetPhysios.setSQL(QStringLiteral("select * from physio where dormant = 0 order by surname"));
    getgps.setSQL(QStringLiteral("select * from gp order by surname"));
    GetCons.setSQL(QStringLiteral("select * from cons order by surname"));
    GetHealthCos.setSQL(QStringLiteral("select * from healthco order by name"));
    GetGroups.setSQL(QStringLiteral("select * from GROUP_ order by name"));
    getreferrals.setSQL(QStringLiteral("select * from referral order by name"));
    LookupStamps.setSQL(lookupStampsSql());
    gethealthpats.setSQL(QStringLiteral(
        "select accnumber, title, first,middle, surname, add1 from patper where comnumber = :healthco"));
    GetTreatments.setSQL(QStringLiteral("select * from TREAT order by line"));
    getitems.setSQL(QStringLiteral("select * from item order by line"));

    auto refillHealthPatients = [this](db::Query& companies) {
        try {
            gethealthpats.close();
            gethealthpats.setParam(QStringLiteral("healthco"),
                                   companies.isEmpty() ? QVariant() : companies.field(QStringLiteral("COMNUMBER")).value());
            gethealthpats.open();
        } catch (const db::Error& e) {
            ShowErrorMessage(e);
        }
    };
    GetHealthCos.afterScroll = refillHealthPatients;

    GetGroups.setKeepRowKey(QStringLiteral("ACCNUMBER"));
    // The lists of the Health Co. page come back on their rows after a
    // commit, and keep them when sorted by a header.
    GetHealthCos.setKeepRowKey(QStringLiteral("COMNUMBER"));
    gethealthpats.setKeepRowKey(QStringLiteral("ACCNUMBER"));
    GetGroups.afterScroll = [this](db::Query&) { RefillGroupPage(); };

    setupInvoiceFields();
    setupPaymentFields();
    setupGroupFields();

    Insert_Treatment.setProcedureName(QStringLiteral("INSERT_TREATMENT"));
    GenInvoice.setProcedureName(QStringLiteral("GEN_NEW_INVOICE"));
    getinvoicenumber.setProcedureName(QStringLiteral("GET_INVOICE_NUMBER"));
    genpartialinvoice.setProcedureName(QStringLiteral("GEN_PARTIAL_INVOICE"));
    gensingleinvoice.setProcedureName(QStringLiteral("GEN_SINGLE_INVOICE"));
    InvoiceGroup.setProcedureName(QStringLiteral("INVOICE_GROUP"));
    invoiceprivatehealth.setProcedureName(QStringLiteral("INVOICE_PRIVATE_HEALTH"));

    IBEvents1.setEvents({QStringLiteral("Diary_Updated")});
    IBEvents1.onEvent = [](const QString&, int) {
        // The diary learns of other stations' changes from their broadcasts.
    };

    ConfigVer.setSQL(QStringLiteral("select * from config"));
    AddConfig.setSQL(QStringLiteral(
        "insert into config (yearstart) select current_date from rdb$database "
        "where not exists (select 1 from config)"));
}

void TDataModule2::setupInvoiceFields()
{
    // A contract's invoices carry the contract's number, which may also be a
    // client's: they are followed on the contract screen, never here.
    getinvoices.setSQL(QStringLiteral(
        "select * from invoice where accnumber = :account and iscontractinv is distinct from '1' "
        "plan (invoice index (invoiceaccnumber))"));
    // The account is part of every new invoice: an invoice never belongs to no account.
    QStringList insertColumns = QStringList{QStringLiteral("ACCNUMBER")} + InvoiceColumns + WriteOffColumns +
                                QStringList{QStringLiteral("IDCODE")};
    db::applyUpdateSql(getinvoices, db::updateSqlFor(QStringLiteral("INVOICE"), QStringLiteral("INVNUMBER"),
                                                     InvoiceColumns + WriteOffColumns + QStringList{QStringLiteral("IDCODE")},
                                                     insertColumns));
    getinvoices.addCalculatedField(QStringLiteral("calc1"), db::FieldType::String, 3);
    getinvoices.addCalculatedField(QStringLiteral("calc2"), db::FieldType::String, 3);
    getinvoices.addCalculatedField(QStringLiteral("balance"), db::FieldType::Float);
    getinvoices.addCalculatedField(QStringLiteral("WRITTENOFFAMOUNT"), db::FieldType::Float);
    getinvoices.onCalcFields = [](db::Query& q) {
        const auto flag = [&](const char* name) { return q.field(QLatin1String(name)).asString() == QLatin1String("1"); };
        q.field(QStringLiteral("calc1")).setValue(flag("ISGROUPINV") ? QStringLiteral("Yes") : QString());
        q.field(QStringLiteral("calc2")).setValue(flag("ISHEALTHINV") ? QStringLiteral("Yes") : QString());
        const Money total = q.field(QStringLiteral("INVOICETOTAL")).asMoney();
        const Money partPaid = q.field(QStringLiteral("PARTPAID")).asMoney();
        const bool unpaid = q.field(QStringLiteral("DATEPAID")).isNull();
        q.field(QStringLiteral("balance")).setValue(unpaid ? roundedToCents(partPaid - total) : 0.0);
        q.field(QStringLiteral("WRITTENOFFAMOUNT"))
            .setValue(flag("WRITTENOFF") ? QVariant(roundedToCents(total - partPaid)) : QVariant());
    };
    getinvoices.afterOpen = [](db::Query& q) {
        showCaptions(q, InvoiceCaptions);
        showAsMoney(q, {"INVOICETOTAL", "PARTPAID", "PAYMENTSMADE", "CONTRACTAMOUNT", "balance", "WRITTENOFFAMOUNT"});
        for (const char* name : {"ISGROUPINV", "ISHEALTHINV", "ISCONTRACTINV", "WRITTENOFF"}) {
            if (db::Field* f = q.findField(QLatin1String(name)))
                f->onGetText = yesNo;
        }
        if (mainform)
            mainform->InvoiceOptions->setEnabled(true);
    };
    getinvoices.setKeepRowKey(QStringLiteral("INVNUMBER"));
    getinvoices.afterClose = [](db::Query& q) {
        if (mainform && !q.isReopening())  // the open enables them again
            mainform->InvoiceOptions->setEnabled(false);
    };
    getinvoices.onNewRecord = [](db::Query& q) {
        q.field(QStringLiteral("ACCNUMBER")).setValue(q.param(QStringLiteral("account")));
    };
    getinvoices.onDeleteError = [](db::Query&, const db::Error& e) {
        if (e.message().contains(QLatin1String("PAYMENTS_FOUND")) ||
            e.exceptionName() == QLatin1String("PAYMENTS_FOUND")) {
            ui::dialogs().warning(QStringLiteral(
                "Payments have been found for this invoice.\rPlease unpay this invoice before deleting it"));
            throw db::Abort();
        }
    };
}

void TDataModule2::setupPaymentFields()
{
    getpayments.setSQL(QStringLiteral(
        "select * from PAYMENT where accnumber = :account and not exists "
        "(select 1 from INVOICE i where i.INVNUMBER = PAYMENT.INVNUMBER and i.ISCONTRACTINV = '1')"));
    const QStringList written = {QStringLiteral("PAYTYPE"),   QStringLiteral("INVNUMBER"), QStringLiteral("PAYDATE"),
                                 QStringLiteral("PAYAMOUNT"), QStringLiteral("PAYOVER"),   QStringLiteral("METHODPAY"),
                                 QStringLiteral("CHEQUENUM"), QStringLiteral("PAYFROM")};
    // A new payment is recorded against the current client's account.
    db::applyUpdateSql(getpayments,
                       db::updateSqlFor(QStringLiteral("PAYMENT"), QStringLiteral("PAYNUMBER"),
                                        written + QStringList{QStringLiteral("BANKSLIP"), QStringLiteral("IDCODE")},
                                        QStringList{QStringLiteral("ACCNUMBER")} + written));
    getpayments.onNewRecord = [](db::Query& q) {
        q.field(QStringLiteral("ACCNUMBER")).setValue(q.param(QStringLiteral("account")));
    };
    getpayments.afterOpen = [](db::Query& q) {
        showCaptions(q, PaymentCaptions);
        showAsMoney(q, {"PAYAMOUNT", "PAYOVER"});
    };
    getpayments.setKeepRowKey(QStringLiteral("PAYNUMBER"));
    getpayments.beforeDelete = [](db::Query& q) {
        if (!q.field(QStringLiteral("INVNUMBER")).isNull()) {
            ui::dialogs().info(QStringLiteral(
                "This payment is assigned to an invoice.\rPlease remove it by unpaying the invoice concerned"));
            throw db::Abort();
        }
    };
    getpayments.afterScroll = [](db::Query& q) {
        if (!mainform)
            return;
        const db::Field* over = q.isOpen() && q.currentRow() >= 0 ? q.findField(QStringLiteral("PAYOVER")) : nullptr;
        // The button acts only once the payment window is part of the program.
        mainform->SpeedButton9->setEnabled(mainform->SpeedButton9->property("available").toBool() && over &&
                                           !over->isNull() && !over->asMoney().roundedToPenny().isZero());
    };
}

void TDataModule2::setupGroupFields()
{
    GetGroupInvoices.setSQL(QStringLiteral("select * from invoice where accnumber = :account order by dat_"));
    // Reopened "with its last parameter": none until a group is chosen.
    GetGroupInvoices.setParam(QStringLiteral("account"), QVariant());
    db::applyUpdateSql(GetGroupInvoices,
                       db::updateSqlFor(QStringLiteral("INVOICE"), QStringLiteral("INVNUMBER"),
                                        InvoiceColumns + QStringList{QStringLiteral("IDCODE")},
                                        QStringList{QStringLiteral("ACCNUMBER")} + InvoiceColumns +
                                            QStringList{QStringLiteral("IDCODE")}));
    GetGroupInvoices.onNewRecord = [](db::Query& q) {
        q.field(QStringLiteral("ACCNUMBER")).setValue(q.param(QStringLiteral("account")));
    };
    getgrouppats.setSQL(QStringLiteral("select * from invoice where accnumber = :group"));
}

// ---------------------------------------------------------------- protocol

void TDataModule2::CloseAllQueries()
{
    if (IBTransaction1.active())
        IBTransaction1.commit();
    // The lists on LookupTrans stay open: ReopenLookups, which follows,
    // reads each again when a commit wrote its tables.
    for (db::Query* q : queries()) {
        if (&q->transaction() != &LookupTrans)
            q->close();
    }
}

void TDataModule2::UseClientByAccount()
{
    static const QString byAccount =
        QStringLiteral("select * from patper where accnumber = :account PLAN (PATPER INDEX (PATPERACCNUMBER))");
    if (Patient_search.sql() != byAccount)
        Patient_search.setSQL(byAccount);
}

bool TDataModule2::OpenClient(const QVariant& account)
{
    const QVariant previous = Patient_search.isOpen() && !Patient_search.isEmpty()
                                  ? Patient_search.field(QStringLiteral("ACCNUMBER")).value()
                                  : QVariant();
    UseClientByAccount();
    Patient_search.setParam(QStringLiteral("account"), account);
    Patient_search.reopen();
    if (!Patient_search.isEmpty())
        return true;
    // Another station removed the client since the caller read its number:
    // the client who was current stays current, and with none, none is.
    if (previous.isNull()) {
        Patient_search.close();
    } else {
        Patient_search.setParam(QStringLiteral("account"), previous);
        Patient_search.reopen();
    }
    return false;
}

void TDataModule2::openEach(const QList<db::Query*>& lookups)
{
    for (db::Query* q : lookups) {
        try {
            q->open();
        } catch (const std::exception& e) {
            showInfo(e);
        }
    }
}

void TDataModule2::readChangedLookups()
{
    // The stamps are read before the lists: a save committed in between
    // makes the next call read that list again, never miss it.
    const QVariant client = PatientSelected ? Patient_search.param(QStringLiteral("account")) : QVariant();
    LookupStamps.setParam(QStringLiteral("account"), client);
    LookupStamps.reopen();
    QStringList stamps;
    for (int i = 0; i < int(std::size(LookupLists)); ++i)
        stamps << LookupStamps.fieldAt(i).asString();
    if (!client.isNull())
        loansCounted_ = LoanCount{client.toInt(), int(LookupStamps.fieldAt(int(std::size(LookupLists))).asInteger())};
    for (int i = 0; i < int(std::size(LookupLists)); ++i) {
        db::Query& list = this->*LookupLists[i].first;
        if (!list.isOpen())
            list.open();
        else if (i >= lookupStamps_.size() || lookupStamps_[i] != stamps[i])
            list.reopen();
    }
    lookupStamps_ = stamps;
}

void TDataModule2::ReadMembersOf(int page)
{
    for (const auto& [list, listPage] : MemberLists) {
        db::Query& members = this->*list;
        if (listPage != page || !unreadMembers_.remove(&members))
            continue;
        try {
            if (members.isOpen())
                members.reopen();
        } catch (const std::exception& e) {
            showInfo(e);
        }
    }
}

// What is read again after a commit or a rollback of the shared transaction.
//
// The lookup lists are only read. They live on LookupTrans (read only, read
// committed), which the shared transaction's commits do not end, so they
// stay open and each is read again only when its table's stamp (see
// lookupStampsSql) moved since it was read: one small statement instead of
// six ordered lists, and a save at another station still shows here after
// this station's next commit, as it did when every list was read again.
//
// The current client's row and lines are on the shared transaction, whose
// end closes them: they are read again after every commit, so the client's
// pages show what is in the database, another station's changes included.
void TDataModule2::ReopenLookups()
{
    // The shared lists in one protected step: the first failure ends it.
    // The client's own lists are each tried after it, whatever became of it.
    try {
        IBTransaction1.ensureStarted();
        readChangedLookups();
        if (PatientSelected)
            Patient_search.open();
    } catch (const std::exception& e) {
        showInfo(e);
    }
    loansCounted_.reset();  // counted for this reading of the client only
    // A page's members are read again after every commit, as the client's
    // lines are: any client may join or leave a company or a group. While
    // their page is not shown they are read as it is entered.
    for (const auto& [list, page] : MemberLists) {
        db::Query& members = this->*list;
        if (!members.isOpen())
            continue;
        unreadMembers_.insert(&members);
        if (pageShown(page))
            ReadMembersOf(page);
    }

    // The client's lists follow the client's account number, also when the
    // client's row could not be read again.
    const QVariant account = Patient_search.isOpen() && !Patient_search.isEmpty()
                                 ? Patient_search.field(QStringLiteral("ACCNUMBER")).value()
                                 : Patient_search.param(QStringLiteral("account"));
    auto reopenForClient = [&account](db::Query& q) {
        try {
            if (!q.isOpen()) {
                q.setParam(QStringLiteral("account"), account);
                q.open();
            }
        } catch (const std::exception& e) {
            showInfo(e);
        }
    };
    if (TreatmentsOpen && PatientSelected && Datamodule3)
        reopenForClient(Datamodule3->treatmentquery);
    if (PaymentsOpen && PatientSelected)
        reopenForClient(getpayments);
    if (InvoicesOpen && PatientSelected)
        reopenForClient(getinvoices);
    if (GroupInvoicesOpen) {
        try {
            GetGroupInvoices.open();
        } catch (const std::exception& e) {
            showInfo(e);
        }
    }
}

void TDataModule2::AddConfigRow()
{
    // Two stations logging in to a practice without its settings row at the
    // same time must not make two rows: the insert runs with the table
    // reserved, so the second waits for the first and then finds the row.
    db::Transaction reserved(IBDatabase1);
    reserved.setWait(true);
    reserved.setProtectedTables({QStringLiteral("CONFIG")});
    AddConfig.setTransaction(&reserved);
    db::runInTransaction(reserved, [this] { AddConfig.execSQL(); });
    AddConfig.setTransaction(&ConfigTrans);
}

void TDataModule2::CheckDatabaseVersion()
{
    if (VersionCheckHeld)
        return;
    try {
        ConfigTrans.ensureStarted();
        ConfigVer.open();
        if (ConfigVer.isEmpty()) {
            ConfigVer.close();
            AddConfigRow();
        }
        ConfigTrans.ensureStarted();
        ConfigVer.open();
        const db::Field* ver = ConfigVer.findField(QStringLiteral("VER"));
        if (ver && ver->asString().trimmed().compare(ProgramVersion, Qt::CaseInsensitive) == 0)
            return;
    } catch (const std::exception& e) {
        showInfo(e);
    }
    ui::dialogs().info(QStringLiteral("This practice needs updating.\rKestrix will now update this practice"));
    if (ConfigTrans.active()) {
        try {
            ConfigTrans.commit();
        } catch (const std::exception& e) {
            showInfo(e);
        }
    }
    if (mainform)
        mainform->Update1Click();
}

void TDataModule2::TransferOldDiary()
{
    QList<db::Query*> steps = {&Datamodule3->Transferdiary, &Datamodule3->TransferResources,
                               &Datamodule3->updateresourceid, &Datamodule3->DiarytwoUpdate};
    // All or nothing: a half-copied diary would be copied again next time.
    db::TransactionScope scope(Datamodule3->TransferTransaction);
    try {
        for (db::Query* step : steps)
            step->execSQL();
        Datamodule3->DiarytwoUpdate.close();
        scope.commit();
    } catch (const std::exception& e) {
        ui::dialogs().warning(QStringLiteral("Diary transfer failed...\r") + ExceptionMessage(e));
        return;
    }
    if (AnnounceDiaryChange)
        AnnounceDiaryChange(2, 0);
    ui::dialogs().info(QStringLiteral("Diary and Resource update completed successfully"));
}

// ---------------------------------------------------------------- connection

void TDataModule2::IBDatabase10AfterConnect()
{
    // A login the practice gives no permissions would meet one refusal per
    // table; it is told once instead, and the connection closes.
    if (const QString problem = schema::missingPrivileges(IBDatabase1); !problem.isEmpty())
        throw db::Error(problem);
    // Nothing acts on the event; a server whose event port a firewall
    // blocks must not stop the practice from opening.
    try {
        IBEvents1.registerEvents();
    } catch (const db::Error& e) {
        qWarning("the database event could not be registered: %s", qPrintable(e.message()));
    }
    // Patient_search writes every column of the client row except the
    // computed ones, which the database keeps.
    const QStringList columns = db::writableColumns(IBDatabase1, QStringLiteral("PATPER"));
    QStringList modifyColumns = columns;
    modifyColumns.removeAll(QStringLiteral("ACCNUMBER"));
    db::applyUpdateSql(Patient_search,
                       db::updateSqlFor(QStringLiteral("PATPER"), QStringLiteral("ACCNUMBER"), modifyColumns, columns));

    Tmainform* main = mainform;
    if (main) {
        main->ConnectionString = IBDatabase1.databaseName();
        main->setWindowTitle(QStringLiteral("Current Practice: ") +
                             practiceFile(main->ConnectionString).completeBaseName());
        main->SetClientPagesVisible(true);
        main->PracticeName = Datamodule3 ? Datamodule3->GetPracticeName() : QString();
        main->SetPracticeCommandsEnabled(true);
        const bool server = main->GetActiveServer().toUpper() == QLatin1String("LOCAL");
        main->StatusPanel1->setText(server ? QStringLiteral("MESSAGE: This computer is responsible for backing up!")
                                           : QStringLiteral("User ") + main->UserName + QStringLiteral(" Database: ") +
                                                 main->ConnectionString);
        main->StatusPanel0->setText(practiceFile(main->ConnectionString).fileName());
        main->CheckTodaysToDos();
    }
    try {
        IBTransaction1.ensureStarted();
    } catch (const std::exception& e) {
        showInfo(e);
    }
    if (!main || !main->NewPracticeCreated)
        openEach({&GetPhysios, &GetCons, &GetGroups, &GetHealthCos, &getgps});
    openEach({&getreferrals});
    CheckDatabaseVersion();
    if (main)
        main->FillGridFilterMenu();
    if (Datamodule3 && !Datamodule3->contracts.isOpen()) {
        try {
            Datamodule3->contracts.open();
        } catch (const std::exception& e) {
            showInfo(e);
        }
    }
    if (main && main->DayListWindow) {
        const bool samePractice = IBDatabase1.databaseName().toUpper() == main->DayListDatabaseName.toUpper();
        main->abcButtonBar1->setFixedWidth(samePractice ? 125 : 85);
    }
}

void TDataModule2::IBDatabase10BeforeDisconnect()
{
    GetPhysios.close();
    GetGroups.close();
    getgps.close();
    try {
        if (IBTransaction1.active())
            IBTransaction1.commit();
    } catch (const std::exception& e) {
        showInfo(e);
    }
    if (mainform) {
        mainform->SetClientPagesVisible(false);
        mainform->ToolButton9->setEnabled(false);
    }
}

void TDataModule2::IBDatabase10AfterDisconnect()
{
    for (db::Query* q : queries())
        q->close();
    IBEvents1.unregisterEvents();
    if (mainform) {
        mainform->SetClientPagesVisible(false);
        mainform->SetPracticeCommandsEnabled(false);
        mainform->ClearRecentClients();
        mainform->ShowNoPractice();
    }
}

// ---------------------------------------------------------------- current client

QString TDataModule2::AccountCaption()
{
    const auto text = [this](const char* name) { return Patient_search.field(QLatin1String(name)).asString(); };
    QString caption = QStringLiteral("Account: ") + text("ACCNUMBER") + QLatin1Char(' ') + text("TITLE") +
                      QLatin1Char(' ') + text("FIRST") + QLatin1Char(' ') + text("SURNAME");
    const int account = int(Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger());
    if (mainform) {
        const int loaned = loansCounted_ && loansCounted_->account == account ? loansCounted_->count
                                                                              : mainform->CountLoanedItems(account);
        if (loaned > 0)
            caption += QLatin1Char(' ') + QString::number(loaned) + QStringLiteral(" items on loan");
    }
    const db::Field& company = Patient_search.field(QStringLiteral("COMNUMBER"));
    if (!company.isNull() && GetHealthCos.isOpen()) {
        const QVariant name = GetHealthCos.lookup(QStringLiteral("COMNUMBER"), {company.value()}, QStringLiteral("NAME"));
        if (!name.isNull())
            caption += QLatin1Char(' ') + name.toString().left(10) + QStringLiteral("...");
    }
    return caption;
}

void TDataModule2::Patient_SearchAfterOpen(db::Query& q)
{
    if (!mainform)
        return;
    if (q.isEmpty() || q.field(QStringLiteral("ACCNUMBER")).asInteger() == 0) {
        if (q.isReopening())  // the close left the client's commands for this open
            ClientCommandsOff();
        return;
    }
    Tmainform* main = mainform;
    // The letters combo acts once the letters window is part of the program.
    main->ComboBox2->setEnabled(main->ComboBox2->property("available").toBool());
    main->ClientDetailsPage->setEnabled(true);
    main->ClientLettersPage->setEnabled(true);
    main->LoanedItemsPage->setEnabled(true);
    main->DeletePatientButton->setEnabled(true);
    main->panel12->setEnabled(true);
    try {
        main->panel12->setText(AccountCaption());
    } catch (const std::exception& e) {
        showInfo(e);
    }
    const auto text = [&](const char* name) { return q.field(QLatin1String(name)).asString(); };
    main->AddRecentClient(text("TITLE") + QLatin1Char(' ') + text("FIRST") + QLatin1Char(' ') + text("SURNAME"),
                          int(q.field(QStringLiteral("ACCNUMBER")).asInteger()));
    const qint64 quota = q.field(QStringLiteral("MAXTREATNUM")).asInteger();
    main->QuotaNotice->setVisible(quota >= 1 && q.field(QStringLiteral("TREATCOUNT")).asInteger() >= quota);
}

// A reopen leaves the client's commands as they are for its open, which
// enables them again for the next client or turns them off for none.
void TDataModule2::Patient_SearchBeforeClose(db::Query& q)
{
    if (mainform && !q.isReopening())
        mainform->ComboBox2->setEnabled(false);
}

void TDataModule2::Patient_SearchAfterClose(db::Query& q)
{
    if (!q.isReopening())
        ClientCommandsOff();
}

void TDataModule2::ClientCommandsOff()
{
    if (!mainform)
        return;
    mainform->ComboBox2->setEnabled(false);
    mainform->ClientLettersPage->setEnabled(false);
    mainform->LoanedItemsPage->setEnabled(false);
    mainform->panel12->setEnabled(false);
    mainform->DeletePatientButton->setEnabled(false);
}

void TDataModule2::Patient_SearchNewRecord(db::Query& q)
{
    q.field(QStringLiteral("MAILSHOTS")).setValue(QStringLiteral("Yes"));
    q.field(QStringLiteral("ACTIVED")).setValue(QStringLiteral("Active"));
}

void TDataModule2::Patient_SearchBeforePost(db::Query& q)
{
    const bool inserting = q.state() == db::DatasetState::Insert;
    if (inserting) {
        for (const char* flag : {"BILLINGADD", "BILLHEALTH"}) {
            if (q.field(QLatin1String(flag)).isNull())
                q.field(QLatin1String(flag)).setValue(QStringLiteral("0"));
        }
    }
    if (q.field(QStringLiteral("MAXTREATNUM")).isNull())
        q.field(QStringLiteral("MAXTREATNUM")).setValue(0);
}

void TDataModule2::Patient_SearchAfterScroll(db::Query& q)
{
    if (!mainform)
        return;
    const bool hasEmail = q.isOpen() && q.currentRow() >= 0 && !q.field(QStringLiteral("EMAIL")).isNull();
    mainform->EmailButton1->setEnabled(hasEmail);
    mainform->EmailButton2->setEnabled(hasEmail);
}

// ---------------------------------------------------------------- groups

void TDataModule2::RefillGroupPage()
{
    if (!mainform || !GetGroups.isOpen() || GetGroups.currentRow() < 0)
        return;
    Tmainform* main = mainform;
    const QVariant group = GetGroups.field(QStringLiteral("ACCNUMBER")).value();
    main->SpeedButton4->setEnabled(false);
    main->GroupDetailGrid->setEnabled(false);
    try {
        switch (main->GroupChoiceIndex()) {
        case 1: {
            GetGroupInvoices.close();
            GetGroupInvoices.setParam(QStringLiteral("account"), group);
            GetGroupInvoices.open();
            const std::pair<const char*, const char*> labels[] = {{"INVNUMBER", "Invoice"},
                                                                  {"DAT_", "Date"},
                                                                  {"DATEPAID", "Date and Time Paid"},
                                                                  {"INVOICETOTAL", "Invoice amount"},
                                                                  {"PARTPAID", "Part Paid"}};
            for (const auto& [name, label] : labels)
                GetGroupInvoices.field(QLatin1String(name)).setDisplayLabel(QLatin1String(label));
            GetGroupInvoices.field(QStringLiteral("INVOICETOTAL")).setCurrency(true);
            GetGroupInvoices.field(QStringLiteral("PARTPAID")).setCurrency(true);
            main->SpeedButton4->setEnabled(main->SpeedButton4->property("available").toBool());
            main->GroupDetailGrid->setDataset(&GetGroupInvoices);
            break;
        }
        case 2:
            getgrouppats.close();
            getgrouppats.setSQL(QStringLiteral("select paynumber,  paydate, payamount from payment where accnumber = :group"));
            getgrouppats.setParam(QStringLiteral("group"), group);
            getgrouppats.open();
            getgrouppats.field(QStringLiteral("PAYNUMBER")).setDisplayLabel(QStringLiteral("Payment Number"));
            getgrouppats.field(QStringLiteral("PAYDATE")).setDisplayLabel(QStringLiteral("Date payment received"));
            getgrouppats.field(QStringLiteral("PAYAMOUNT")).setDisplayLabel(QStringLiteral("Amount received"));
            getgrouppats.field(QStringLiteral("PAYAMOUNT")).setCurrency(true);
            main->GroupDetailGrid->setDataset(&getgrouppats);
            break;
        default: {
            getgrouppats.close();
            getgrouppats.setSQL(QStringLiteral(
                "select accnumber , title , first,surname, add1,middle from patper where groupaccnu = :group"));
            getgrouppats.setParam(QStringLiteral("group"), group);
            getgrouppats.open();
            const std::pair<const char*, const char*> labels[] = {{"ACCNUMBER", "Account"}, {"TITLE", "Title"},
                                                                  {"FIRST", "First"},       {"MIDDLE", "Middle"},
                                                                  {"SURNAME", "Surname"},   {"ADD1", "Address 1"}};
            for (const auto& [name, label] : labels)
                getgrouppats.field(QLatin1String(name)).setDisplayLabel(QLatin1String(label));
            main->GroupDetailGrid->setDataset(&getgrouppats);
            break;
        }
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    main->GroupDetailGrid->setEnabled(true);
}
