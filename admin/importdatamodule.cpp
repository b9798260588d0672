/*
 * Builds a new practice database from a folder of DBF tables. Transfer checks the name and the
 * source, copies the master database to a scratch file, works out how accounts, clients and cases
 * are linked, and then runs the list from steps(). A Step only describes a copy; runStep reads,
 * converts, inserts and commits for them all. Work holds the connection, the statements and what
 * earlier steps leave for later ones, and lives only while a practice is being filled. At the end
 * the scratch file takes the practice's name, or it is deleted.
 */
#include "admin/importdatamodule.h"

#include "core/connection.h"
#include "core/datamod.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "platform/dbf/dbf.h"
#include "platform/files/lzcopy.h"
#include "platform/money.h"
#include "platform/settings/paths.h"
#include "platform/ui/dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>

const QString TImportDataModule::CannotCreate = QStringLiteral("Cannot create new practice, please try again");

// The rules of the transfer, named so that the steps below may hold them.
namespace parlowe::transfer {

const QString AlterBanner = QStringLiteral("Making table changes.... This WILL take a long time.");
constexpr int AlterPauseMs = 500;

// Ends the transfer when the user stops it.
struct Cancelled {};

// A value of a source row that cannot be written as its rule asks.
class ValueError : public std::runtime_error {
public:
    // The text is kept a second time as a QString, so that runStep can build it into a longer
    // message without converting it back from the base class's narrow string.
    explicit ValueError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// How a source value becomes a parameter.
enum class Rule {
    Integer,  // a whole number; none gives 0
    Link,     // the number of a row of another table; none stays null
    Text,     // the text, cut to `chars` characters when they are given
    Date,
    Float,    // none gives 0
    Money,    // an amount, none gives 0
};

// Text that looks like a number does not count: the Float and Money rules refuse it, while
// wholeNumber below does parse text.
bool isNumber(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double;
}

// Null stays null, so that the caller chooses between 0 (Integer) and null (Link). Integers pass
// as they are; other values are read through their text, so 12.0 and " 12 " give 12, while "12.5"
// and "abc" throw.
QVariant wholeNumber(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return value.toLongLong();
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    // Converting to an integer and back shows a fraction: 12.5 becomes 12 and no longer matches.
    if (!ok || number != double(qint64(number)))
        throw ValueError(QStringLiteral("\"%1\" is no whole number").arg(value.toString()));
    return qint64(number);
}

// Turns one source value into a parameter. A value that does not fit its rule throws ValueError,
// which costs that row but not the step. `chars` matters to Text alone, and 0 means uncut.
QVariant valueByRule(const QVariant& value, Rule rule, int chars)
{
    switch (rule) {
    case Rule::Integer: {
        const QVariant number = wholeNumber(value);
        return number.isNull() ? QVariant(qint64(0)) : number;
    }
    // Unlike Integer, a missing link stays null, so it does not point at a row numbered 0. A 0
    // that the source really holds is passed on as 0.
    case Rule::Link:
        return wholeNumber(value);
    case Rule::Text: {
        if (value.isNull())
            return {};
        // A date going into a text field is written in the program's own date format; the heading
        // of a treatment note relies on this.
        const QString text = value.typeId() == QMetaType::QDate ? ui::formatDate(value.toDate()) : value.toString();
        return chars > 0 ? text.left(chars) : text;
    }
    case Rule::Date:
        if (value.isNull())
            return {};
        if (value.typeId() == QMetaType::QDate)
            return value;
        // The time of day is dropped.
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        throw ValueError(QStringLiteral("\"%1\" is no date").arg(value.toString()));
    case Rule::Float:
        if (value.isNull())
            return 0.0;
        if (!isNumber(value))
            throw ValueError(QStringLiteral("\"%1\" is no number").arg(value.toString()));
        return value.toDouble();
    case Rule::Money:
        if (!value.isNull() && !isNumber(value))
            throw ValueError(QStringLiteral("\"%1\" is no amount").arg(value.toString()));
        return Money::fromVariant(value).toVariant();
    }
    return {};
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Makes null an empty string, so the comparisons and joins below need no null check.
QString textOf(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

// "1" when the text is `letter` ("R" recurrent, "T" traumatic, "C" chronic).
QString letterFlag(const QVariant& value, const char* letter)
{
    // The comparison is exact after trimming: "R " gives "1" for the letter R, while "r", another
    // letter or null gives "0".
    return flag(textOf(value).trimmed() == QLatin1String(letter));
}

// A pain score kept as text: its whole number, or nothing.
QVariant painScore(const QVariant& value)
{
    // Text that is no whole number is dropped instead of failing the row: "7" gives 7, "7/10"
    // gives null.
    if (value.isNull())
        return {};
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? QVariant(number) : QVariant();
}

// One plain copy: the source field `field` goes through `rule` into the statement parameter
// `param`. For an insert, `param` is also the name of the target column.
struct Column {
    QString param;
    QString field;
    Rule rule;
    int chars = 0;
};

Column asInteger(const char* param, const char* field) { return {QLatin1String(param), QLatin1String(field), Rule::Integer}; }
Column asLink(const char* param, const char* field) { return {QLatin1String(param), QLatin1String(field), Rule::Link}; }
Column asText(const char* param, const char* field, int chars = 0)
{
    return {QLatin1String(param), QLatin1String(field), Rule::Text, chars};
}
Column asDate(const char* param, const char* field) { return {QLatin1String(param), QLatin1String(field), Rule::Date}; }
Column asFloat(const char* param, const char* field) { return {QLatin1String(param), QLatin1String(field), Rule::Float}; }
Column asAmount(const char* param, const char* field) { return {QLatin1String(param), QLatin1String(field), Rule::Money}; }

// The name column differs between the target tables, so the caller names it; the address columns
// are the same for patients, groups, health companies and doctors. A nameChars of 0 leaves the
// name uncut.
QList<Column> address(const char* nameParam, const char* nameField, int nameChars)
{
    return {asText(nameParam, nameField, nameChars), asText("ADD1", "ADDRESS1", 35), asText("ADD2", "ADDRESS2", 35),
            asText("ADD3", "ADDRESS3", 35),          asText("ADD4", "ADDRESS4", 35), asText("POSTCODE", "POSTCODE")};
}

// GPs and consultants come from one source table and differ only in the name of their key column.
// The surname travels as the name part of address().
QList<Column> doctor(const char* keyParam)
{
    return QList<Column>{asInteger(keyParam, "DOCTORID"), asText("TITLE", "TITLE"), asText("FIRST", "FIRSTNAME", 30)} +
           address("SURNAME", "SURNAME", 30) +
           QList<Column>{asText("PRACTICE", "SURGERY", 40), asText("TEL1", "TEL"), asText("TEL2", "FAX")};
}

// Each parameter bears its column's name: PATPER with A and B gives "insert into PATPER (A, B)
// values (:A, :B)".
QString insertSql(const QString& table, const QStringList& params)
{
    return QStringLiteral("insert into %1 (%2) values (:%3)")
        .arg(table, params.join(QStringLiteral(", ")), params.join(QStringLiteral(", :")));
}

QString tableProblem(const QString& file, const QString& why) { return file + QStringLiteral(": ") + why; }

}  // namespace parlowe::transfer

using namespace parlowe::transfer;

// ---------------------------------------------------------------- the work

// The new practice's connection and the statements of the steps, with what
// the steps learn of each other's rows.
struct TImportDataModule::Work {
    // The order of these members matters: the transaction is built on the connection and the
    // statements use both. C++ destroys members in reverse, so the statements go first and the
    // connection last.
    db::Connection IBDatabase1;
    db::Transaction IBTransaction1{IBDatabase1};
    std::map<QString, std::unique_ptr<db::Query>> statements;  // by text

    // The source's account ids that the user chose as groups and as health companies. An account
    // in neither set leaves its rows to the client.
    QSet<qint64> groups;
    QSet<qint64> healthCompanies;
    // Parlowe's group account ids and the account numbers they take: above
    // every client number, so that no group shares a client's number.
    QHash<qint64, qint64> groupNumbers;
    struct Case {
        qint64 client = 0;
        qint64 episode = 0;
    };
    QHash<qint64, Case> cases;
    // Each client's number of cases: the episodes before the current one.
    QHash<qint64, qint64> casesOfClient;
    // Each client's treatments written, in order; a treatment note takes the
    // first one no note has taken yet.
    QHash<qint64, std::deque<qint64>> treatmentsWithoutNote;

    // Prepares a statement at its first use and returns the same object afterwards. The reference
    // stays valid while others are added, as the map holds pointers. Parameters keep their values
    // between runs, so a caller sets each of them again for every row.
    db::Query& statement(const QString& sql)
    {
        std::unique_ptr<db::Query>& query = statements[sql];
        if (!query) {
            query = std::make_unique<db::Query>(IBDatabase1, &IBTransaction1);
            query->setSQL(sql);
        }
        return *query;
    }
    // Gives 0 for an account that is not a group, so callers ask isGroup first.
    qint64 groupNumber(qint64 account) const { return groupNumbers.value(account); }
};

// The current row of a source table, its fields found by name.
class TImportDataModule::SourceRow {
public:
    // Built once per table, before the first record is read: it keeps a reference to the table, so
    // its values follow the table from record to record. Names are stored in capitals and looked
    // up as given, so callers must pass capitals.
    explicit SourceRow(dbf::Table& table) : table_(table)
    {
        for (int i = 0; i < table.fields().size(); ++i)
            index_.insert(table.fields()[i].name.toUpper(), i);
    }
    // -1 for a field the table lacks. sourceProblem has checked the fields of each step before a
    // transfer gets this far.
    int indexOf(const QString& field) const { return index_.value(field, -1); }
    QVariant value(int index) const { return table_.value(index); }
    QVariant value(const QString& field) const { return table_.value(indexOf(field)); }
    // The number of the account the row belongs to, 0 for none.
    qint64 account() const
    {
        const QVariant id = wholeNumber(value(QStringLiteral("ACCOUNTID")));
        return id.isNull() ? 0 : id.toLongLong();
    }
    // Names the file and the record for the list of failures, so that the user can find the row in
    // the source.
    QString where() const
    {
        return QStringLiteral("%1, record %2").arg(table_.fileName()).arg(table_.recordNumber());
    }
    dbf::Table& table() const { return table_; }

private:
    dbf::Table& table_;
    QHash<QString, int> index_;
};

struct TImportDataModule::Step {
    // The arguments are the source file, the text shown while it is copied and the target table. A
    // step with its own `sql` leaves the table out.
    Step(const QString& file, const QString& banner, const QString& table = {}) : file(file), banner(banner), table(table) {}

    QString file;
    QString banner;
    QString table;  // the insert's table; empty when `sql` is given
    QString sql;
    QList<Column> columns;
    // Fields `special` reads, and the parameters it sets.
    QStringList otherFields;
    // `special` has to set each of these for every row. The statement is reused, so one left out
    // would carry the previous row's value.
    QStringList otherParams;
    // Whether a row is written (every row when empty).
    std::function<bool(const SourceRow&)> takes;
    // Runs after the parameters of `columns` are set, so it may read them back from the query, as
    // the client and invoice steps do. A ValueError thrown here drops the row.
    std::function<void(const SourceRow&, db::Query&)> special;
    // After a row was written.
    std::function<void(db::Query&)> written;

    // The columns come first and the parameters of `special` after them. The text is also the key
    // under which Work keeps the statement.
    QString statementText() const
    {
        if (!sql.isEmpty())
            return sql;
        QStringList params;
        for (const Column& column : columns)
            params << column.param;
        return insertSql(table, params + otherParams);
    }
    // What the source file must contain for this step. A field that `special` reads has to be in
    // otherFields, or sourceProblem cannot report that it is missing.
    QStringList fields() const
    {
        QStringList all = otherFields;
        for (const Column& column : columns)
            all << column.field;
        return all;
    }
};

TImportDataModule::TImportDataModule() = default;
TImportDataModule::~TImportDataModule()
{
    // A practice still being filled is removed with its scratch file. After a finished, failed or
    // cancelled transfer work_ is already empty and nothing happens.
    if (work_)
        discardPractice();
}

// ---------------------------------------------------------------- the steps

QList<TImportDataModule::Step> TImportDataModule::steps()
{
    // The lambdas look at work_ when they are called, not when the list is built. That is why
    // sourceProblem can ask for the steps of a module that has no Work yet.
    const auto isGroup = [this](const SourceRow& row) { return work_->groups.contains(row.account()); };
    const auto isHealthCompany = [this](const SourceRow& row) { return work_->healthCompanies.contains(row.account()); };
    // Rows of a group account name the group by its new number; others their client.
    const auto payerAccount = [this, isGroup](const SourceRow& row) -> QVariant {
        // A health company's rows still go under the client's number; only groups take the payer's
        // place. A row without a client gives 0.
        return isGroup(row) ? QVariant(work_->groupNumber(row.account()))
                            : valueByRule(row.value(QStringLiteral("CUSTID")), Rule::Integer, 0);
    };
    // With no category given it picks the GPs, whose category is empty or "G.P."; otherwise the
    // text must match exactly. A doctor of some other category is taken by neither of the two
    // steps that use this.
    const auto isDoctor = [](const SourceRow& row, const char* category) {
        const QString text = textOf(row.value(QStringLiteral("CATEGORY"))).trimmed();
        return category ? text == QLatin1String(category) : text.isEmpty() || text == QLatin1String("G.P.");
    };
    const QStringList caseNoteFields{QStringLiteral("NOTES1"), QStringLiteral("NOTES2"), QStringLiteral("NOTES3"),
                                     QStringLiteral("NOTES4")};
    // Returns four entries in field order, empty ones included; the two note steps join them
    // differently.
    const auto notesOf = [caseNoteFields](const SourceRow& row) {
        QStringList notes;
        for (const QString& field : caseNoteFields)
            notes << textOf(row.value(field));
        return notes;
    };

    QList<Step> all;

    // The order of the list matters. The treatment notes use up the treatments that the treatment
    // step recorded, and the price list is filled from PATTREAT in the middle of the run.
    Step clients{QStringLiteral("customer.dbf"), QStringLiteral("Copying patient information"), QStringLiteral("PATPER")};
    clients.columns = QList<Column>{asInteger("ACCNUMBER", "CUSTID"), asText("TITLE", "TITLE"), asText("FIRST", "FIRSTNAME")} +
                      address("SURNAME", "SURNAME", 0) +
                      QList<Column>{asText("TEL1", "HOMETEL"),    asText("TEL2", "WORKTEL"),       asText("EMAIL", "PATLIST1"),
                                    asText("MOBILE", "PATLIST2", 20), asText("WORKFAX", "PATLIST3", 20), asDate("DOB", "DATEBIRTH"),
                                    asDate("REG", "REGDATE"),     asLink("DOCNUMBER", "DOCTORID"), asLink("PHYNUMBER", "CONSID"),
                                    asText("REFERRAL", "ENQUIRY", 40), asText("NOTES", "NOTES")};
    clients.otherFields = {QStringLiteral("ACCOUNTID"), QStringLiteral("SEX")};
    clients.otherParams = {QStringLiteral("GROUPACCNU"), QStringLiteral("COMNUMBER"), QStringLiteral("GENDER"),
                           QStringLiteral("EPISODE")};
    // The client's number is read back from the parameter that the columns have just set. A client
    // with three cases gets episode 4, one without cases gets 1.
    clients.special = [this, isGroup, isHealthCompany](const SourceRow& row, db::Query& q) {
        // The episode after the client's last case.
        q.setParam(QStringLiteral("EPISODE"), work_->casesOfClient.value(q.param(QStringLiteral("ACCNUMBER")).toLongLong()) + 1);
        // A group is named by its newly given number, a health company by its account id from the
        // source, which is also the key its own step writes.
        q.setParam(QStringLiteral("GROUPACCNU"), isGroup(row) ? QVariant(work_->groupNumber(row.account())) : QVariant());
        q.setParam(QStringLiteral("COMNUMBER"), isHealthCompany(row) ? QVariant(row.account()) : QVariant());
        // Anything but a capital M or F leaves the gender null.
        const QString sex = textOf(row.value(QStringLiteral("SEX"))).trimmed();
        q.setParam(QStringLiteral("GENDER"), sex == QLatin1String("M")   ? QVariant(QStringLiteral("Male"))
                                             : sex == QLatin1String("F") ? QVariant(QStringLiteral("Female"))
                                                                         : QVariant());
    };
    all << clients;

    Step treatments{QStringLiteral("item.dbf"), QStringLiteral("Copying treatment information"), QStringLiteral("PATTREAT")};
    treatments.columns = {asInteger("TREATNUM", "ITEMID"), asDate("DAT_", "APPTDATE"),  asInteger("ACCNUMBER", "CUSTID"),
                          asLink("PHYNUMBER", "CONSID"),   asText("LINE", "DSCRPTN"),    asAmount("CHARGE", "ITEMPRICE"),
                          asFloat("VATRATE", "VATRATE"), asAmount("VAT", "VATAMOUNT")};
    treatments.otherFields = {QStringLiteral("ACCOUNTID"), QStringLiteral("INVOICEID")};
    treatments.otherParams = {QStringLiteral("INVNUMBER"), QStringLiteral("ISGROUPTREAT"), QStringLiteral("ISHEALTHTREAT"),
                              QStringLiteral("ISCONTRACTTREAT"), QStringLiteral("EPISODE")};
    treatments.special = [isGroup, isHealthCompany](const SourceRow& row, db::Query& q) {
        // Not invoiced: no invoice, so that the treatment can still be invoiced.
        const QVariant invoice = wholeNumber(row.value(QStringLiteral("INVOICEID")));
        // A missing invoice number also converts to 0 here, so null and 0 both end as null.
        q.setParam(QStringLiteral("INVNUMBER"), invoice.toLongLong() == 0 ? QVariant() : invoice);
        q.setParam(QStringLiteral("ISGROUPTREAT"), flag(isGroup(row)));
        q.setParam(QStringLiteral("ISHEALTHTREAT"), flag(isHealthCompany(row)));
        q.setParam(QStringLiteral("ISCONTRACTTREAT"), flag(false));
        q.setParam(QStringLiteral("EPISODE"), 1);
    };
    // Runs after the insert succeeded, so a treatment whose row failed is never offered to a note.
    // The numbers queue up per client in the order of item.dbf.
    treatments.written = [this](db::Query& q) {
        work_->treatmentsWithoutNote[q.param(QStringLiteral("ACCNUMBER")).toLongLong()].push_back(
            q.param(QStringLiteral("TREATNUM")).toLongLong());
    };
    all << treatments;

    Step invoices{QStringLiteral("invoice.dbf"), QStringLiteral("Copying invoice information"), QStringLiteral("INVOICE")};
    invoices.columns = {asInteger("INVNUMBER", "INVOICEID"), asDate("DAT_", "INVDATE"), asDate("DATEPAID", "PAIDDATE")};
    invoices.otherFields = {QStringLiteral("ACCOUNTID"), QStringLiteral("CUSTID"), QStringLiteral("AMOUNTPAID"),
                            QStringLiteral("GRANDTOTAL"), QStringLiteral("STATUS")};
    invoices.otherParams = {QStringLiteral("ACCNUMBER"),      QStringLiteral("PARTPAID"),    QStringLiteral("WRITTENOFF"),
                            QStringLiteral("WRITTENOFFDATE"), QStringLiteral("ISGROUPINV"), QStringLiteral("ISHEALTHINV")};
    invoices.special = [payerAccount, isGroup, isHealthCompany](const SourceRow& row, db::Query& q) {
        q.setParam(QStringLiteral("ACCNUMBER"), payerAccount(row));
        // Paid in part: more than nothing and less than the whole.
        const Money paid = Money::fromVariant(valueByRule(row.value(QStringLiteral("AMOUNTPAID")), Rule::Money, 0));
        const Money total = Money::fromVariant(valueByRule(row.value(QStringLiteral("GRANDTOTAL")), Rule::Money, 0));
        // With a total of 100, a payment of 40 is stored as 40, while 0, 100 or 120 are stored as
        // 0.
        q.setParam(QStringLiteral("PARTPAID"), (paid.isPositive() && paid < total ? paid : Money()).toVariant());
        const bool writtenOff = textOf(row.value(QStringLiteral("STATUS"))).trimmed() == QLatin1String("O");
        q.setParam(QStringLiteral("WRITTENOFF"), flag(writtenOff));
        // The source fields read here hold no date of writing off, so the invoice date stands in
        // for it. DAT_ is already set, as it belongs to the columns.
        q.setParam(QStringLiteral("WRITTENOFFDATE"), writtenOff ? q.param(QStringLiteral("DAT_")) : QVariant());
        q.setParam(QStringLiteral("ISGROUPINV"), flag(isGroup(row)));
        q.setParam(QStringLiteral("ISHEALTHINV"), flag(isHealthCompany(row)));
    };
    all << invoices;

    Step payments{QStringLiteral("income.dbf"), QStringLiteral("Copying payment information"), QStringLiteral("PAYMENT")};
    payments.columns = {asDate("PAYDATE", "DATE"), asText("PAYFROM", "PAIDBY"), asText("METHODPAY", "HOWPAID"),
                        asText("CHEQUENUM", "CHQNUMBER")};
    payments.otherFields = {QStringLiteral("ACCOUNTID"), QStringLiteral("CUSTID"), QStringLiteral("AMOUNT"),
                            QStringLiteral("INVOICEID")};
    payments.otherParams = {QStringLiteral("PAYNUMBER"), QStringLiteral("ACCNUMBER"), QStringLiteral("PAYAMOUNT"),
                            QStringLiteral("PAYOVER"), QStringLiteral("INVNUMBER")};
    // Exactly one of the two amounts carries the money: 50 on invoice 812 gives PAYAMOUNT 50 and
    // PAYOVER 0, while 50 on invoice 0 or none gives PAYAMOUNT 0, PAYOVER 50 and no invoice
    // number.
    payments.special = [payerAccount](const SourceRow& row, db::Query& q) {
        q.setParam(QStringLiteral("PAYNUMBER"), QVariant());
        q.setParam(QStringLiteral("ACCNUMBER"), payerAccount(row));
        // A payment of no invoice is only logged to the account: all of it over-paid.
        const QVariant invoice = valueByRule(row.value(QStringLiteral("INVOICEID")), Rule::Integer, 0);
        const QVariant paid = valueByRule(row.value(QStringLiteral("AMOUNT")), Rule::Money, 0);
        const bool onInvoice = invoice.toLongLong() != 0;
        q.setParam(QStringLiteral("PAYAMOUNT"), onInvoice ? paid : Money().toVariant());
        q.setParam(QStringLiteral("PAYOVER"), onInvoice ? Money().toVariant() : paid);
        q.setParam(QStringLiteral("INVNUMBER"), onInvoice ? invoice : QVariant());
    };
    all << payments;

    Step practitioners{QStringLiteral("consult.dbf"), QStringLiteral("Copying practitioner information"),
                       QStringLiteral("PHYSIO")};
    practitioners.columns = {asInteger("PHYNUMBER", "CONSID"),   asText("SURNAME", "CONSNAME", 30),
                             asInteger("PERCENTAGE", "PCENT"),   asInteger("SCHPERIOD", "TIMEPERIOD"),
                             asText("INITIALS", "INITIALS"),     asText("STARTTIME", "D1T0S"),
                             asText("FINISHTIME", "D1T0E")};
    all << practitioners;

    Step groups{QStringLiteral("accounts.dbf"), QStringLiteral("Copying Group information"), QStringLiteral("GROUP_")};
    groups.columns = address("NAME", "NAME", 40);
    groups.otherFields = {QStringLiteral("ACCOUNTID")};
    groups.otherParams = {QStringLiteral("ACCNUMBER")};
    // accounts.dbf is read twice, here for the groups and in the next step for the health
    // companies; accounts chosen as neither are written by neither step.
    groups.takes = isGroup;
    groups.special = [this](const SourceRow& row, db::Query& q) {
        // The same number that clients, invoices and payments of this group carry, so that they
        // find this row.
        q.setParam(QStringLiteral("ACCNUMBER"), work_->groupNumber(row.account()));
    };
    all << groups;

    Step healthCompanies{QStringLiteral("accounts.dbf"), QStringLiteral("Copying Health Company information"),
                         QStringLiteral("HEALTHCO")};
    // Health companies keep their account id as the key, which the clients' COMNUMBER refers to.
    healthCompanies.columns = QList<Column>{asInteger("COMNUMBER", "ACCOUNTID")} + address("NAME", "NAME", 40);
    healthCompanies.takes = isHealthCompany;
    all << healthCompanies;

    Step gps{QStringLiteral("doctor.dbf"), QStringLiteral("Copying GP information"), QStringLiteral("GP")};
    gps.columns = doctor("DOCNUMBER");
    gps.otherFields = {QStringLiteral("CATEGORY")};
    gps.takes = [isDoctor](const SourceRow& row) { return isDoctor(row, nullptr); };
    all << gps;

    Step consultants{QStringLiteral("doctor.dbf"), QStringLiteral("Copying Consultant information"), QStringLiteral("CONS")};
    consultants.columns = doctor("CONSNUMBER");
    consultants.otherFields = {QStringLiteral("CATEGORY")};
    consultants.takes = [isDoctor](const SourceRow& row) { return isDoctor(row, "Consultant"); };
    all << consultants;

    Step practice{QStringLiteral("config.dbf"), QStringLiteral("Copying configuration information")};
    // An update instead of an insert: it changes the one settings row that addSettingsRow has put
    // there, and without that row it would change nothing.
    practice.sql = QStringLiteral(
        "update config set pracname = :PRACNAME, pracadd1 = :PRACADD1, pracadd2 = :PRACADD2, pracadd3 = :PRACADD3, "
        "pracadd4 = :PRACADD4, pracpcode = :PRACPCODE, tel1 = :TEL1, tel2 = :TEL2");
    practice.columns = {asText("PRACNAME", "CLINICNAME"), asText("PRACADD1", "ADDRESS1"), asText("PRACADD2", "ADDRESS2"),
                        asText("PRACADD3", "ADDRESS3"),   asText("PRACADD4", "ADDRESS4"), asText("PRACPCODE", "POSTCODE"),
                        asText("TEL1", "TEL"),            asText("TEL2", "FAX")};
    all << practice;

    Step caseHistories{QStringLiteral("cases.dbf"), QStringLiteral("Copying Case History information"), QStringLiteral("CASES")};
    caseHistories.columns = {asInteger("CASEID", "CASEID"),        asInteger("ACCNUMBER", "CUSTID"),
                             asInteger("CONSID", "CONSID"),        asInteger("DOCID", "DOCID"),
                             asDate("ADMDATE", "ADMDATE"),         asDate("DISDATE", "DISDATE"),
                             asDate("REVIEWDATE", "REVIEWDATE"),   asDate("REFDATE", "REFDATE"),
                             asDate("ADMITLETTER", "ADMLETTER"),   asDate("DISLETTER", "DISLETTER"),
                             asInteger("NUMAPPTS", "NUMAPPTS"),    asInteger("TIMEPRES", "TIMEPRES")};
    // These texts have the same name in the source and in the target.
    for (const char* field : {"REASON", "DIAGNOSIS", "DIAGCODE", "PATRESULT", "CONRESULT", "DISSTATUS", "CASEREF",
                              "ADMSTATUS", "BODYSITE", "TPUNIT", "CAUSE", "PREEXIST", "REFSOURCE", "REFER_REF", "AGRFUNCOUT"})
        caseHistories.columns << asText(field, field);
    caseHistories.otherFields = {QStringLiteral("RECURRENT"), QStringLiteral("TRAUMA"), QStringLiteral("CHRONIC"),
                                 QStringLiteral("ADMITPAIN"), QStringLiteral("DISPAIN")};
    caseHistories.otherParams = caseHistories.otherFields + QStringList{QStringLiteral("EPISODE")};
    caseHistories.special = [this](const SourceRow& row, db::Query& q) {
        q.setParam(QStringLiteral("RECURRENT"), letterFlag(row.value(QStringLiteral("RECURRENT")), "R"));
        q.setParam(QStringLiteral("TRAUMA"), letterFlag(row.value(QStringLiteral("TRAUMA")), "T"));
        q.setParam(QStringLiteral("CHRONIC"), letterFlag(row.value(QStringLiteral("CHRONIC")), "C"));
        q.setParam(QStringLiteral("ADMITPAIN"), painScore(row.value(QStringLiteral("ADMITPAIN"))));
        q.setParam(QStringLiteral("DISPAIN"), painScore(row.value(QStringLiteral("DISPAIN"))));
        // The number prepareLinks worked out before the steps began. A case whose id or client
        // could not be read has none there, but its row fails on the same value in the columns
        // above.
        q.setParam(QStringLiteral("EPISODE"), work_->cases.value(q.param(QStringLiteral("CASEID")).toLongLong()).episode);
    };
    all << caseHistories;

    // treatmnt.dbf feeds two tables: here its rows become notes of a case, and in the next step
    // they are attached to single treatments.
    Step caseNotes{QStringLiteral("treatmnt.dbf"), QStringLiteral("Updating Case History Notes"),
                   QStringLiteral("TREATMENTNOTES")};
    caseNotes.columns = {asInteger("CASEID", "CASEID"), asDate("TREATDATE", "TREATDATE"), asFloat("TREATLEN", "TREATLEN"),
                         asFloat("PCNTASES", "PCNTASES"), asAmount("TRTCOST", "TRTCOST")};
    caseNotes.otherFields = caseNoteFields;
    caseNotes.otherParams = {QStringLiteral("NOTES"), QStringLiteral("INITIALS")};
    caseNotes.special = [notesOf](const SourceRow& row, db::Query& q) {
        // The four note fields become four lines; an empty field leaves an empty line.
        q.setParam(QStringLiteral("NOTES"), notesOf(row).join(QLatin1Char('\r')));
        q.setParam(QStringLiteral("INITIALS"), QVariant());
    };
    all << caseNotes;

    // Has no plain columns: both parameters are worked out by `special`.
    Step treatmentNotes{QStringLiteral("treatmnt.dbf"), QStringLiteral("Copying treatment notes information"),
                        QStringLiteral("TREATMENTDOCS")};
    treatmentNotes.otherFields = caseNoteFields + QStringList{QStringLiteral("CASEID"), QStringLiteral("TREATDATE"),
                                                              QStringLiteral("INITIALS")};
    treatmentNotes.otherParams = {QStringLiteral("TREATNUM"), QStringLiteral("SOAP")};
    // A source note names its case but no treatment, so the treatment is found by order. If client
    // 12 has treatments 301 and 305, the first note of any of the client's cases takes 301, the
    // second 305, and a third fails and is listed.
    treatmentNotes.special = [this, notesOf](const SourceRow& row, db::Query& q) {
        const QVariant caseId = wholeNumber(row.value(QStringLiteral("CASEID")));
        // The way leads from the case to its client and from there to the client's queue. An
        // unknown case or a client without treatments gives a null pointer, which is handled like
        // an empty queue.
        const auto found = work_->cases.constFind(caseId.toLongLong());
        std::deque<qint64>* left = found == work_->cases.cend() ? nullptr
                                   : work_->treatmentsWithoutNote.contains(found->client)
                                       ? &work_->treatmentsWithoutNote[found->client]
                                       : nullptr;
        if (!left || left->empty())
            throw ValueError(QStringLiteral("no treatment of the note's client is left to take the note"));
        q.setParam(QStringLiteral("TREATNUM"), left->front());
        // Removed from the queue so that the next note of this client gets the next treatment.
        left->pop_front();
        const QString heading = valueByRule(row.value(QStringLiteral("TREATDATE")), Rule::Text, 0).toString() +
                                QLatin1Char(' ') + textOf(row.value(QStringLiteral("INITIALS")));
        // The date and the initials form the first line, and the note fields follow on the second,
        // joined by spaces. The text is passed as UTF-8 bytes, not as a string.
        q.setParam(QStringLiteral("SOAP"), (heading + QLatin1Char('\r') + notesOf(row).join(QLatin1Char(' '))).toUtf8());
    };
    all << treatmentNotes;
    return all;
}

// ---------------------------------------------------------------- checks

QString TImportDataModule::sourceProblem(const QString& workFolder)
{
    // A module of its own, used only to list the steps; it creates no practice and touches no
    // database.
    TImportDataModule module;
    // Steps that share a file are merged here, so that accounts.dbf, doctor.dbf and treatmnt.dbf
    // are opened and reported once.
    std::map<QString, QStringList> needed;  // by file, in any letter case
    for (const Step& step : module.steps())
        needed[step.file.toLower()] += step.fields();
    QStringList problems;
    // The loop goes on after a problem, so that the user sees the faults of all the files in one
    // message.
    for (const auto& [file, fields] : needed) {
        const QString path = settings::pathIn(workFolder, file);
        if (!QFileInfo(path).isFile()) {
            problems << tableProblem(file, QStringLiteral("the table is missing"));
            continue;
        }
        try {
            const dbf::Table table(path);
            QStringList missing;
            for (const QString& field : fields) {
                // A field needed by two steps occurs twice in `fields` but is named once.
                if (table.fieldIndex(field) < 0 && !missing.contains(field))
                    missing << field;
            }
            if (!missing.isEmpty())
                problems << tableProblem(table.fileName(), QStringLiteral("it has no field ") + missing.join(QStringLiteral(", ")));
        } catch (const dbf::Error& e) {
            problems << e.message();
        }
    }
    if (problems.isEmpty())
        return {};
    return QStringLiteral("The Parlowe data cannot be imported:\r") + problems.join(QLatin1Char('\r'));
}

// ---------------------------------------------------------------- the transfer

TImportDataModule::Outcome TImportDataModule::Transfer(const parlowe::ImportChoice& choice)
{
    // Results of an earlier run must not show up in this one.
    problem_.clear();
    failures_.clear();
    if (const QString name = practice::practiceNameProblem(choice.practiceName); !name.isEmpty()) {
        problem_ = name;
        return Outcome::NotCreated;
    }
    // Checked before the new file is made, so that unsuitable source data leaves nothing behind.
    if (const QString source = sourceProblem(choice.workFolder); !source.isEmpty()) {
        problem_ = source;
        return Outcome::Refused;
    }
    if (!createPractice(choice.practiceName))
        return Outcome::NotCreated;
    workFolder_ = choice.workFolder;
    try {
        // Comes before the steps, whose lambdas need the group numbers and the episodes.
        prepareLinks(choice);
        addSettingsRow();
        for (const Step& step : steps()) {
            runStep(step);
            // Fills the price list with the distinct pairs of text and charge found in the
            // treatments, so it needs PATTREAT to be complete. Two treatments "Massage" at 20 give
            // one entry, and a third at 25 gives another.
            if (step.table == QLatin1String("CONS"))
                runStatement(QString(),
                             QStringLiteral("insert into treat(line, charge) select distinct line, charge from pattreat"));
        }
        // Last, so that every key the tables took is behind its generator.
        runStatement(QString(), QStringLiteral("execute procedure resetgens"));
        finishPractice();
        // Rows that failed do not change the outcome; they are in failures_, and the rest of the
        // practice is kept.
        return Outcome::Imported;
    } catch (const Cancelled&) {
        // Cancelled is no std::exception, so it needs this handler of its own. Rows already
        // committed vanish too, because the whole scratch file is deleted.
        discardPractice();
        return Outcome::Cancelled;
    } catch (const std::exception& e) {
        problem_ = db::errorText(e);
        discardPractice();
        return Outcome::Failed;
    }
}

bool TImportDataModule::createPractice(const QString& name)
{
    // Makes the scratch copy and opens it. On success work_ is set and the connection is open; on
    // failure neither Work nor the scratch file is kept, and problem_ says why except when the
    // master is missing, where it stays empty.
    const QString master = settings::programFile(QStringLiteral("default/kestrixmaster.gdb"));
    const QString target = practice::newPracticeFile(name);
    if (QFileInfo::exists(target)) {
        problem_ = QStringLiteral("This file already exists!");
        return false;
    }
    if (!QFileInfo::exists(master))
        return false;
    // Filled under a name of its own, which no practice list shows.
    scratch_ = target + QStringLiteral(".part");
    try {
        QDir().mkpath(QFileInfo(target).absolutePath());
        // A scratch file left behind by an interrupted run is replaced.
        QFile::remove(scratch_);
        files::lzCopyFile(master, scratch_);
        practice::shareWithServer(scratch_);
    } catch (const std::exception& e) {
        problem_ = db::errorText(e);
        // Removed by hand, since discardPractice does nothing before work_ exists.
        QFile::remove(scratch_);
        return false;
    }
    // From here on discardPractice can clean up, because it goes by work_.
    target_ = target;
    work_ = std::make_unique<Work>();
    const QString databaseName = practice::reachableDatabaseName(QStringLiteral("LOCALHOST:") + scratch_);
    // Each commit of the filling would otherwise wait for the disk; the
    // practice is written with forced writes again before it takes its name.
    try {
        // A refusal costs speed only, so it is not reported and the filling goes on.
        db::Services::forDatabase(databaseName, UserName, Password)
            .setForcedWrites(db::Services::serverPath(databaseName), false);
    } catch (const std::exception&) {
    }
    work_->IBDatabase1.setDatabaseName(databaseName);
    work_->IBDatabase1.setUserName(UserName);
    work_->IBDatabase1.setPassword(Password);
    try {
        work_->IBDatabase1.open();
    } catch (const std::exception& e) {
        problem_ = db::errorText(e);
        // Also deletes the scratch file, so that a new attempt starts afresh.
        discardPractice();
        return false;
    }
    return true;
}

void TImportDataModule::prepareLinks(const parlowe::ImportChoice& choice)
{
    if (onBanner)
        onBanner(AlterBanner);
    if (pause)
        pause(AlterPauseMs);
    // Gathers what the steps must know before the first row is written: who is a group or a health
    // company, which numbers the groups get, and which episode each case is.
    work_->groups = QSet<qint64>(choice.groups.cbegin(), choice.groups.cend());
    work_->healthCompanies = QSet<qint64>(choice.healthCompanies.cbegin(), choice.healthCompanies.cend());

    dbf::Table clients(settings::pathIn(choice.workFolder, QStringLiteral("customer.dbf")));
    const int custid = clients.fieldIndex(QStringLiteral("CUSTID"));
    // Starts at 0, so that without clients the groups are numbered from 1.
    qint64 highest = 0;
    while (clients.next()) {
        try {
            highest = std::max(highest, wholeNumber(clients.value(custid)).toLongLong());
        } catch (const std::exception&) {
            // The client's own row fails and is listed in its step.
        }
    }
    // With a highest client number of 120, the first chosen group becomes 121 and the second 122.
    for (qint64 group : choice.groups)
        work_->groupNumbers.insert(group, ++highest);

    // A client's cases are its episodes, numbered in the order of their ids.
    dbf::Table cases(settings::pathIn(choice.workFolder, QStringLiteral("cases.dbf")));
    const int caseid = cases.fieldIndex(QStringLiteral("CASEID"));
    const int client = cases.fieldIndex(QStringLiteral("CUSTID"));
    // Case ids by client, gathered first because the file need not list them in order.
    std::map<qint64, std::vector<qint64>> byClient;
    while (cases.next()) {
        try {
            const qint64 id = wholeNumber(cases.value(caseid)).toLongLong();
            const qint64 account = wholeNumber(cases.value(client)).toLongLong();
            // The client is known now; the episode stays 0 until the ids of the client are sorted
            // below.
            work_->cases.insert(id, {account, 0});
            byClient[account].push_back(id);
        } catch (const std::exception&) {
        }
    }
    for (auto& [account, ids] : byClient) {
        work_->casesOfClient.insert(account, qint64(ids.size()));
        // Cases 31, 12 and 20 of one client become episodes 3, 1 and 2, and the count of 3 makes
        // the client's own row point to episode 4.
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); ++i)
            work_->cases[ids[i]].episode = qint64(i + 1);
    }
    if (onBannerHidden)
        onBannerHidden();
}

// The practice's settings row, at the program's version, for the details
// to go into and so that the first login does not take it for an old one.
void TImportDataModule::addSettingsRow()
{
    // Adds a row only when the master copy has none, so the later update finds a row to change.
    work_->IBTransaction1.ensureStarted();
    db::Query& count = work_->statement(QStringLiteral("select count(*) from config"));
    count.open();
    const bool none = count.fieldAt(0).asInteger() == 0;
    // Closed before the insert, as the rows of the count are no longer needed.
    count.close();
    if (none) {
        db::Query& add = work_->statement(QStringLiteral("insert into config (yearstart, ver) values (:YEARSTART, :VER)"));
        add.setParam(QStringLiteral("YEARSTART"), QDate::currentDate());
        add.setParam(QStringLiteral("VER"), TDataModule2::ProgramVersion);
        add.execSQL();
    }
    commit();
}

void TImportDataModule::runStep(const Step& step)
{
    // Copies one source file as its step describes. A row that cannot be converted or inserted is
    // listed and skipped; a stop by the user or an exception not caught below ends the whole
    // transfer.
    dbf::Table table(settings::pathIn(workFolder_, step.file));
    const SourceRow row(table);
    std::vector<int> indexes;
    // Field positions are looked up once, in the order of step.columns, instead of by name for
    // every row.
    for (const Column& column : step.columns)
        indexes.push_back(row.indexOf(column.field));
    db::Query& insert = work_->statement(step.statementText());
    if (onGaugeMaximum)
        onGaugeMaximum(table.recordCount());
    if (onBanner)
        onBanner(step.banner);
    qint64 read = 0;
    qint64 tried = 0;
    while (table.next()) {
        // Asked between rows and outside the row's try block, so a stop never counts as a failed
        // row.
        if (stopRequested && stopRequested())
            throw Cancelled{};
        ++read;
        if (!step.takes || step.takes(row)) {
            ++tried;
            try {
                // A commit ends the transaction, so the first row after one starts the next.
                work_->IBTransaction1.ensureStarted();
                for (size_t i = 0; i < indexes.size(); ++i) {
                    const Column& column = step.columns[qsizetype(i)];
                    try {
                        insert.setParam(column.param, valueByRule(row.value(indexes[i]), column.rule, column.chars));
                    } catch (const ValueError& e) {
                        // Adds the field's name, which valueByRule does not know; the handler
                        // below puts the file and record before it.
                        throw ValueError(QStringLiteral("field %1: %2").arg(column.field, e.message()));
                    }
                }
                if (step.special)
                    step.special(row, insert);
                insert.execSQL();
                // Reached only when the insert did not throw. The query still holds the row's
                // parameters, which the treatment step reads.
                if (step.written)
                    step.written(insert);
            } catch (const dbf::FieldError& e) {
                rowFailed(e.message());
            } catch (const ValueError& e) {
                rowFailed(row.where() + QStringLiteral(", ") + e.message());
            } catch (const db::Error& e) {
                rowFailed(row.where() + QStringLiteral(": ") + e.userText());
            }
            // Counts the rows tried, failed ones included, but not those that `takes` turned down.
            // Committing in batches keeps a transaction short without paying for a commit per row.
            if (tried % CommitEvery == 0)
                commit();
        }
        // Skipped rows count here, since the gauge's maximum is the file's record count.
        if (onGauge)
            onGauge(read);
    }
    // Writes the last, incomplete batch before the next step starts.
    commit();
    if (onBannerHidden)
        onBannerHidden();
}

void TImportDataModule::runStatement(const QString& banner, const QString& sql)
{
    // An empty banner means that the window is neither given a text nor told to hide one; both
    // calls in Transfer do it this way.
    if (!banner.isEmpty() && onBanner)
        onBanner(banner);
    work_->IBTransaction1.ensureStarted();
    work_->statement(sql).execSQL();
    commit();
    if (!banner.isEmpty() && onBannerHidden)
        onBannerHidden();
}

void TImportDataModule::commit()
{
    // A step that took no row never started a transaction, and a batch may have ended exactly with
    // the last row; in both cases there is nothing to commit.
    if (work_->IBTransaction1.active())
        work_->IBTransaction1.commit();
}

void TImportDataModule::rowFailed(const QString& message)
{
    // Kept for the end and also reported at once to whoever listens.
    failures_ << message;
    if (onRowFailed)
        onRowFailed(message);
}

void TImportDataModule::discardPractice()
{
    // May be called at any time: without a practice in work it returns, as after finishPractice
    // has let go of Work. Errors of rollback and close are swallowed, so the file is still deleted
    // and the first problem stays the one reported.
    if (!work_)
        return;
    try {
        if (work_->IBTransaction1.active())
            work_->IBTransaction1.rollback();
    } catch (const std::exception&) {
    }
    // The queries use the connection, so they go before it is closed.
    work_->statements.clear();
    try {
        work_->IBDatabase1.close();
    } catch (const std::exception&) {
    }
    work_.reset();
    // Comes after the connection is gone, since an open database file may be locked against
    // deletion.
    QFile::remove(scratch_);
    target_.clear();
}

void TImportDataModule::finishPractice()
{
    // Closes the database and gives the file its final name. From the reset of work_ onwards
    // discardPractice no longer acts, so this method has to remove the scratch file itself.
    commit();
    work_->statements.clear();
    // Read now, because the connection object is destroyed before the name is used.
    const QString databaseName = work_->IBDatabase1.databaseName();
    work_->IBDatabase1.close();
    work_.reset();
    try {
        db::Services::forDatabase(databaseName, UserName, Password)
            .setForcedWrites(db::Services::serverPath(databaseName), true);
    } catch (const std::exception&) {
    }
    // Never over a practice that took the name meanwhile.
    if (!QFile::rename(scratch_, target_)) {
        // QFile::rename refuses to replace an existing file. The error thrown here ends in
        // Transfer, which returns Failed with this text.
        QFile::remove(scratch_);
        target_.clear();
        throw db::Error(QStringLiteral("This file already exists!"));
    }
}
