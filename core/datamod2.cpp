/*
 * Wires up a second set of queries next to the main data module: a client's treatment lines,
 * contracts, saved grid filters, suppliers, payment methods, the practice name and the statements
 * for invoicing and the diary transfer. The constructor gives them their SQL, write statements,
 * lookups and handlers; the handlers then run as a query opens, is edited, posts or closes.
 * Treatments, suppliers, payment methods and the client's invoice numbers run on the main module's
 * shared transaction, so its commits and rollbacks cover them. Contracts and grid filters instead
 * commit a transaction of their own after each post. Yes/No flags are stored as text and
 * translated by handlers on the way to and from the grid.
 */
#include "core/datamod2.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogs.h"

TDatamodule3* Datamodule3 = nullptr;

namespace {

// Blanks around the stored text are ignored, and empty or null text counts as no. With legacyY
// set, " y " is yes; without it only "1" is.
bool storedYes(const QString& stored, bool legacyY)
{
    const QString s = stored.trimmed();
    return s == QLatin1String("1") || (legacyY && s.compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0);
}

// These are the words that isYes tests for, so a shown value written back unchanged keeps its
// meaning.
QString yesNo(bool yes) { return yes ? QStringLiteral("Yes") : QStringLiteral("No"); }

// A flag typed in a grid is set by "Yes" as shown, and by nothing else.
bool isYes(const QString& text) { return text == QLatin1String("Yes"); }

}  // namespace

// The shared queries are bound to the main module's connection and transaction here, so that
// module must be constructed first and stay alive while this one is used.
TDatamodule3::TDatamodule3(TDataModule2& main, QObject* parent)
    : QObject(parent),
      IBDatabase1(main.IBDatabase1),
      treatmentquery(main.IBDatabase1, &main.IBTransaction1),
      suppliers(main.IBDatabase1, &main.IBTransaction1),
      getpaymentmethods(main.IBDatabase1, &main.IBTransaction1),
      getinvoicesforpatient(main.IBDatabase1, &main.IBTransaction1),
      main_(main)
{
    setObjectName(QStringLiteral("Datamodule3"));
    // Only reads the practice name: read-only, so its start needs no disk write.
    configtransaction.setReadOnly(true);
    setupTreatments(main);
    setupContracts();
    setupOthers();
}

// Does nothing until the main window exists.
void TDatamodule3::AttachMainWindow()
{
    if (mainform)
        mainform->AttachDataModules();
}

TDatamodule3::~TDatamodule3()
{
    // The close handlers go first, so that a query closing while the members are torn down runs
    // none of them. The one on gridfilters uses this object and its transaction.
    for (db::Query* q : {&treatmentquery, &contracts, &gridfilters}) {
        q->beforeClose.clear();
        q->afterClose.clear();
    }
    // The global pointer is cleared only when it names this instance; another one registered there
    // stays.
    if (Datamodule3 == this)
        Datamodule3 = nullptr;
}

void TDatamodule3::setupTreatments(TDataModule2& main)
{
    // The plan ties the statement to one index on the account number, so that index must exist
    // under this name. TREATNUM orders lines of the same date, which keeps their sequence the same
    // from one open to the next.
    treatmentquery.setSQL(QStringLiteral(
        "select * from PATTREAT where accnumber = :account "
        "PLAN (PATTREAT INDEX (PATTREATACCNUMBER)) order by dat_,treatnum"));
    const QStringList written = {
        QStringLiteral("DAT_"),    QStringLiteral("LINE"),          QStringLiteral("CHARGE"),
        QStringLiteral("INVNUMBER"), QStringLiteral("VATCODE"),     QStringLiteral("PICKED"),
        QStringLiteral("SELECTED"), QStringLiteral("CHOSEN"),       QStringLiteral("NOTE"),
        QStringLiteral("PHYNUMBER"), QStringLiteral("DNA"),         QStringLiteral("EPISODE"),
        QStringLiteral("ISPAID"),  QStringLiteral("AMOUNT"),        QStringLiteral("CLAIM"),
        QStringLiteral("AUTHCODE"), QStringLiteral("ISGROUPTREAT"), QStringLiteral("ISHEALTHTREAT"),
        QStringLiteral("ISCONTRACTTREAT"), QStringLiteral("IDCODE")};
    // These three columns are saved when a line is edited but are left out of the insert.
    // ACCNUMBER is the reverse: written on insert only, so editing a line cannot move it to
    // another client.
    QStringList modifyColumns = written;
    modifyColumns << QStringLiteral("RANKORDER") << QStringLiteral("VAT") << QStringLiteral("VATRATE");
    // A new line always belongs to the client whose lines are shown.
    db::applyUpdateSql(treatmentquery,
                       db::updateSqlFor(QStringLiteral("PATTREAT"), QStringLiteral("TREATNUM"), modifyColumns,
                                        QStringList{QStringLiteral("ACCNUMBER")} + written));
    treatmentquery.addLookupField(QStringLiteral("praclookup"), QStringLiteral("PHYNUMBER"), main.GetPhysios,
                                  QStringLiteral("PHYNUMBER"), QStringLiteral("SURNAME"), db::FieldType::String, 60);
    // Key and result are the same column, so this lookup draws on the invoice numbers that
    // getinvoicesforpatient lists for its account and its group and health settings.
    treatmentquery.addLookupField(QStringLiteral("invlookup"), QStringLiteral("INVNUMBER"), getinvoicesforpatient,
                                  QStringLiteral("INVNUMBER"), QStringLiteral("INVNUMBER"), db::FieldType::Integer);

    // Labels, formats and flag handlers are put on the fields after each open. A name the result
    // lacks is skipped.
    treatmentquery.afterOpen = [this](db::Query& q) {
        const std::pair<const char*, const char*> labels[] = {
            {"LINE", "Event"},          {"INVNUMBER", "Invoice"},           {"NOTE", "Notes"},
            {"EPISODE", "Episode"},     {"CLAIM", "Claim"},                 {"AUTHCODE", "Pre-Auth. Code"},
            {"CHARGE", "Charge"},       {"DAT_", "Date"},                   {"ISGROUPTREAT", "Group Treatment"},
            {"ISHEALTHTREAT", "Health Co Trmnt"}, {"ISCONTRACTTREAT", "Contract Treatment"},
            {"AMOUNT", "Amount Paid"},  {"praclookup", "Practitioner"}};
        for (const auto& [name, label] : labels) {
            if (db::Field* f = q.findField(QLatin1String(name)))
                f->setDisplayLabel(QLatin1String(label));
        }
        for (const char* money : {"CHARGE", "AMOUNT", "VAT"}) {
            if (db::Field* f = q.findField(QLatin1String(money)))
                f->setCurrency(true);
        }
        for (const char* flag : {"ISGROUPTREAT", "ISHEALTHTREAT", "ISCONTRACTTREAT"}) {
            if (db::Field* f = q.findField(QLatin1String(flag))) {
                // The group and health flags may also hold "Y" for yes; the contract flag is yes
                // only as "1".
                const bool legacyY = qstrcmp(flag, "ISCONTRACTTREAT") != 0;
                f->onGetText = [legacyY](const db::Field& field) { return yesNo(storedYes(field.asString(), legacyY)); };
                f->onSetText = [this](db::Field& field, const QString& text) { SetTreatmentFlag(field, text); };
            }
        }
        // The permission to find the kept line again lasts for one open. Posting an edit sets it,
        // the next open uses it, and a further open without a new edit forgets the key.
        RelocateTreatment = false;
    };
    // The line kept at the close is found again only after an edit was posted.
    treatmentquery.setKeepRowKey(QStringLiteral("TREATNUM"), db::Query::KeptRowGone::Last);
    treatmentquery.beforeOpen = [this](db::Query& q) {
        if (!RelocateTreatment)
            q.setKeptKey({});
    };
    // The account comes from the query's own parameter, so a new line joins the client whose lines
    // are listed, whatever client the main module holds by then.
    treatmentquery.onNewRecord = [](db::Query& q) {
        q.field(QStringLiteral("ACCNUMBER")).setValue(q.param(QStringLiteral("account")));
    };
    treatmentquery.beforePost = [this](db::Query& q) {
        // True for an edited line, false for a new one, so only an edit lets the next open look
        // for the kept line. It must be read here, while the state still tells the two apart.
        RelocateTreatment = q.state() == db::DatasetState::Edit;
        // Checked on new lines as on edited ones.
        if (q.field(QStringLiteral("ISGROUPTREAT")).asString() == QLatin1String("1") &&
            q.field(QStringLiteral("ISHEALTHTREAT")).asString() == QLatin1String("1")) {
            ui::dialogs().warning(QStringLiteral(
                "This treatment cannot be both a Group Treatment and a Health Company Treatment\r"
                "Please cancel your changes by pressing the black \"X\""));
            // Stops the post after the warning has been shown, so the line is not written.
            throw db::Abort();
        }
    };
}

// Turns the text typed for a treatment flag into "1" or "0". "Yes" is accepted only if the current
// client has the matching group, health company or contract; other text, even "yes", stores "0"
// without looking at the client.
void TDatamodule3::SetTreatmentFlag(db::Field& field, const QString& text)
{
    if (!isYes(text)) {
        field.setValue(QStringLiteral("0"));
        return;
    }
    db::Query& client = main_.Patient_search;
    // True as well when no client is open or there is no current row. Those tests come first, so
    // the column is read only from a real row.
    const auto missing = [&](const char* column) {
        return !client.isOpen() || client.currentRow() < 0 || client.field(QLatin1String(column)).isNull();
    };
    QString refusal;
    // Upper case lets the comparisons below work however the field's name is spelled. For the
    // contract flag, a CONTRACTNUM of 0 counts as no contract, just like null.
    const QString name = field.name().toUpper();
    if (name == QLatin1String("ISGROUPTREAT") && missing("GROUPACCNU"))
        refusal = QStringLiteral("This patient is not assigned to a group.");
    else if (name == QLatin1String("ISHEALTHTREAT") && missing("COMNUMBER"))
        refusal = QStringLiteral("This patient is not assigned to a Health Company.");
    else if (name == QLatin1String("ISCONTRACTTREAT") &&
             (missing("CONTRACTNUM") || client.field(QStringLiteral("CONTRACTNUM")).asInteger() == 0))
        refusal = QStringLiteral("This patient is not assigned to a contract");
    if (!refusal.isEmpty()) {
        ui::dialogs().warning(refusal);
        // A refused "Yes" leaves the flag at "0", even if it held "1" before.
        field.setValue(QStringLiteral("0"));
        return;
    }
    field.setValue(QStringLiteral("1"));
}

void TDatamodule3::setupContracts()
{
    contracts.setSQL(QStringLiteral("select * from CONTRACTS"));
    const QStringList written = {QStringLiteral("NAME"),     QStringLiteral("ADD1"),          QStringLiteral("ADD2"),
                                 QStringLiteral("ADD3"),     QStringLiteral("ADD4"),          QStringLiteral("POSTCODE"),
                                 QStringLiteral("MONTHLYAMOUNT"), QStringLiteral("INCLUDEINBILLING"), QStringLiteral("IDCODE")};
    // The database numbers a new contract; the number comes back into the row.
    db::applyUpdateSql(contracts,
                       db::updateSqlFor(QStringLiteral("CONTRACTS"), QStringLiteral("CONTRACTNUM"), written, written));

    contracts.setKeepRowKey(QStringLiteral("CONTRACTNUM"));
    // The commit after a post ends this transaction, so each open makes sure one is running.
    contracts.beforeOpen = [this](db::Query&) { contractstrans.ensureStarted(); };
    contracts.afterOpen = [](db::Query& q) {
        const std::pair<const char*, const char*> labels[] = {
            {"NAME", "Name"},         {"ADD1", "Add 1"},         {"ADD2", "Add 2"},
            {"ADD3", "Add 3"},        {"ADD4", "Add 4"},         {"POSTCODE", "Post code"},
            {"MONTHLYAMOUNT", "Amount"}, {"INCLUDEINBILLING", "Include?"}};
        for (const auto& [name, label] : labels) {
            if (db::Field* f = q.findField(QLatin1String(name)))
                f->setDisplayLabel(QLatin1String(label));
        }
        if (db::Field* f = q.findField(QStringLiteral("MONTHLYAMOUNT")))
            f->setCurrency(true);
        if (db::Field* f = q.findField(QStringLiteral("INCLUDEINBILLING"))) {
            // Unlike the group and health treatment flags, a stored "Y" shows as No here.
            f->onGetText = [](const db::Field& field) { return yesNo(storedYes(field.asString(), false)); };
            f->onSetText = [](db::Field& field, const QString& text) {
                field.setValue(isYes(text) ? QStringLiteral("1") : QStringLiteral("0"));
            };
        }
    };
    // A new contract starts as included, so it has to be set to No to be left out.
    contracts.afterInsert = [](db::Query& q) { q.field(QStringLiteral("INCLUDEINBILLING")).setValue(QStringLiteral("1")); };
    // The commit makes the change permanent and ends the transaction the list was read in. The
    // list is then opened again: beforeOpen starts a new transaction, and the kept CONTRACTNUM
    // brings back the same row.
    contracts.afterPost = [this](db::Query& q) {
        contractstrans.commit();
        q.open();
    };
}

// Sets statement text only; nothing runs here. Transferdiary has to run before DiarytwoUpdate,
// which corrects the rows it wrote: an appointment from 10:00:00 to 10:00:00 then ends at
// 10:30:00, and one at 23:40:00 ends at 23:59:59 instead of passing midnight.
void TDatamodule3::setupOthers()
{
    gridfilters.setSQL(QStringLiteral("select * from GRIDFILTERS"));
    const QStringList filterColumns = {QStringLiteral("FILTERNAME"), QStringLiteral("FILTERBIN"), QStringLiteral("GRIDID")};
    db::applyUpdateSql(gridfilters, db::updateSqlFor(QStringLiteral("GRIDFILTERS"), QStringLiteral("FILTERNUM"),
                                                     filterColumns, filterColumns));
    gridfilters.beforeOpen = [this](db::Query&) { gridfiltertrans.ensureStarted(); };
    gridfilters.afterOpen = [](db::Query& q) {
        if (db::Field* f = q.findField(QStringLiteral("FILTERNAME")))
            f->setDisplayLabel(QStringLiteral("Grid filter title"));
    };
    // Saves the filter at once but, unlike the contracts, does not open the list again.
    gridfilters.afterPost = [this](db::Query&) { gridfiltertrans.commit(); };
    gridfilters.afterClose = [this](db::Query&) {
        // A post may already have ended the transaction, so it is committed only while still
        // active.
        if (gridfiltertrans.active())
            gridfiltertrans.commit();
    };

    suppliers.setSQL(QStringLiteral("select * from account order by name"));
    QStringList supplierColumns = {QStringLiteral("NAME"), QStringLiteral("ADD1"),     QStringLiteral("ADD2"),
                                   QStringLiteral("ADD3"), QStringLiteral("ADD4"),     QStringLiteral("POSTCODE"),
                                   QStringLiteral("TEL1"), QStringLiteral("TEL2"),     QStringLiteral("NOTES")};
    // SUPPLIER is written when a row is edited but is not sent with a new one, so an insert leaves
    // that column to the database.
    db::applyUpdateSql(suppliers, db::updateSqlFor(QStringLiteral("ACCOUNT"), QStringLiteral("PRACACCNUM"),
                                                   supplierColumns + QStringList{QStringLiteral("SUPPLIER")},
                                                   supplierColumns));

    getpaymentmethods.setSQL(QStringLiteral("select * from methodpy order by methodpay"));
    // The payments query belongs to the main module, but this lookup reads the list held here, so
    // it depends on both modules.
    main_.getpayments.addLookupField(QStringLiteral("methodlookup"), QStringLiteral("METHODPAY"), getpaymentmethods,
                                     QStringLiteral("METHODPAY"), QStringLiteral("METHODPAY"));

    Config.setSQL(QStringLiteral("select PRACNAME from CONFIG"));
    getinvoicesforpatient.setSQL(QStringLiteral(
        "select distinct invnumber from invoice where accnumber = :account "
        "and isgroupinv =:grouptreat and ishealthinv = :healthtreat order by invnumber"));

    // A line invoiced meanwhile at another station is left on its invoice.
    UpdateIndividualHealth.setSQL(
        QStringLiteral("update pattreat set invnumber = :invoice where treatnum = :num and invnumber is null"));
    // The invoice number is passed in, not generated by this insert. The date is the database
    // server's, not the workstation's, and the row is marked as a health invoice.
    InsertInvoice.setSQL(QStringLiteral(
        "insert into invoice(invnumber,accnumber,dat_,ishealthinv) values(:invoice,:account,cast('Today' as date),'1')"));
    getinvoicenumber.setProcedureName(QStringLiteral("GET_INVOICE_NUMBER"));

    // A time cast to text looks like "09:15:00.0000"; its first 8 characters give "09:15:00". The
    // patient's name fills both subject and notes, and the one date serves as start and end.
    Transferdiary.setSQL(QStringLiteral(
        "insert into diarytwo(subject,notes,startdate, enddate,starttime, endtime,account,resourceid,"
        "showtimeas,Activitytypename,Backcolour) "
        "select patname,patname,appdate,appdate,"
        "substring(cast(timestart as varchar(13)) from 1 for 8),"
        "substring(cast(timefinish as varchar(13)) from 1 for 8),"
        "account,phynumber,'Busy','Appt',8454143 from diary"));
    // Without coalesce, a null first name or surname would make the whole caption null. Trim
    // removes the joining space when one part is empty, and the result is cut to 50 characters.
    // The resourceid is the phynumber, the same value Transferdiary writes, so appointments match
    // their practitioner.
    TransferResources.setSQL(QStringLiteral(
        "insert into resources(resourceid,caption,titlecolour) "
        "select phynumber, substring(trim(coalesce(first, '') || ' ' || coalesce(surname, '')) from 1 for 50), 65535 "
        "from physio"));
    updateresourceid.setSQL(QStringLiteral("execute procedure resetgens"));
    // Appointments of no length get half an hour, kept within their day and
    // written as "HH:MM:SS" like their start.
    DiarytwoUpdate.setSQL(QStringLiteral(
        "update diarytwo set endtime = case "
        "when cast(starttime as time) >= time '23:30:00' then '23:59:59' "
        "else substring(cast(dateadd(1800 second to cast(starttime as time)) as varchar(13)) from 1 for 8) end "
        "where endtime = starttime"));
}

QString TDatamodule3::GetPracticeName()
{
    // A failure shows nothing: the caption goes without the name.
    db::TransactionScope scope(configtransaction);
    try {
        Config.open();
        // With no CONFIG row the name is empty. It is copied out before the commit, so the result
        // no longer depends on the query.
        const QString name = Config.isEmpty() ? QString() : Config.field(QStringLiteral("PRACNAME")).asString();
        scope.commit();
        return name;
    } catch (const std::exception&) {
        // Leaves without a commit; the caller cannot tell a failed read from an empty name.
        return {};
    }
}
