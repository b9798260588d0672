#include "clients/clientsearch.h"

#include "platform/money.h"
#include "platform/ui/dates.h"
#include "platform/ui/textlimit.h"

namespace {

struct ModeQuery {
    const char* condition;  // with the mode's one parameter
    const char* order;
    const char* fourthColumn;
    const char* fourthLabel;
};

// The plan of the account search keeps to the account key, in its order.
// ID codes are compared upper-cased, as the names are: a code stored in
// lower case is found by what the user types.
// The typed text goes as text of up to ClientSearch::LongestText characters
// whatever the column's width: a text longer than the column then finds
// nobody instead of failing.
const ModeQuery Modes[] = {
    {"upper(SURNAME) starting with cast(:surname as varchar(100))", "order by SURNAME", "ADD1", "Add 1"},
    {"upper(FIRST) starting with cast(:first as varchar(100))", "order by FIRST", "ADD1", "Add 1"},
    {"ACCNUMBER = :account plan (PATPER index (PATPERACCNUMBER))", "order by ACCNUMBER", "ADD1", "Add 1"},
    {"upper(IDCODE) starting with cast(:idcode as varchar(100))", "order by IDCODE", "IDCODE", "IDCode"},
};

const QString NoneFound = QStringLiteral("No records found. Please try again");

const ModeQuery& modeQuery(ClientSearch::Mode mode) { return Modes[int(mode)]; }

}  // namespace

ClientSearch::ClientSearch(db::Connection& connection)
    : SearchTransaction(connection),
      surnamesearch(connection, &SearchTransaction),
      firstnamesearch(connection, &SearchTransaction),
      accountsearch(connection, &SearchTransaction),
      IDSearch(connection, &SearchTransaction)
{
    // Read-only: a read-only read-committed transaction starts without the
    // header write that, with forced writes, makes every other start wait
    // for the disk; the search starts one for every change of the text.
    SearchTransaction.setReadOnly(true);
    for (Mode mode : {Surname, FirstName, AccountNumber, IdCode})
        setUp(query(mode), mode);
}

QString ClientSearch::sql(Mode mode)
{
    const ModeQuery& m = modeQuery(mode);
    return QStringLiteral("select ACCNUMBER, FIRST, SURNAME, %1, COMNUMBER, GROUPACCNU, CONTRACTNUM from PATPER where %2 %3")
        .arg(QLatin1String(m.fourthColumn), QLatin1String(m.condition), QLatin1String(m.order));
}

db::Query& ClientSearch::query(Mode mode)
{
    switch (mode) {
    case Surname:
        return surnamesearch;
    case FirstName:
        return firstnamesearch;
    case AccountNumber:
        return accountsearch;
    case IdCode:
        break;
    }
    return IDSearch;
}

void ClientSearch::setUp(db::Query& query, Mode mode)
{
    query.setSQL(sql(mode));
    query.beforeOpen = [this](db::Query&) { SearchTransaction.ensureStarted(); };
    query.afterClose = [this](db::Query&) {
        if (SearchTransaction.active())
            SearchTransaction.commit();
    };
    const char* fourthLabel = modeQuery(mode).fourthLabel;
    query.afterOpen = [fourthLabel](db::Query& q) {
        const std::pair<int, const char*> labels[] = {{0, "Account"}, {1, "First"}, {2, "Surname"}, {3, fourthLabel}};
        for (const auto& [column, label] : labels)
            q.fieldAt(column).setDisplayLabel(QLatin1String(label));
    };
}

ClientSearch::Outcome ClientSearch::search(Mode mode, const QString& typed)
{
    if (typed.isEmpty())
        return {};
    db::Query& q = query(mode);
    if (ui::characterCount(typed) > LongestText) {
        q.close();
        return {Outcome::NoneFound, NoneFound};
    }
    QVariant value;
    if (mode == AccountNumber) {
        bool number = false;
        const int account = typed.trimmed().toInt(&number);
        if (!number) {
            q.close();
            return {Outcome::Refused, typed + QStringLiteral(" is not a proper number. Please try again")};
        }
        value = account;
    } else {
        value = typed.toUpper();
    }
    q.setParam(q.paramNames().first(), value);
    q.reopen();  // the grid shows the new rows in place of the last search's
    if (q.isEmpty())
        return {Outcome::NoneFound, NoneFound};
    return {Outcome::Found, {}};
}

ClientDetails::ClientDetails(db::Connection& connection)
    : PATTRANSACTION(connection), PATDETAILS(connection, &PATTRANSACTION)
{
    PATTRANSACTION.setReadOnly(true);
    PATDETAILS.setSQL(QStringLiteral("SELECT BALANCE1, LASTTREATMENT, NEXTAPPOINTMENT,\n"
                                     "LASTDISCHARGE FROM PATDETAILS(:ACCOUNT)"));
    PATDETAILS.beforeOpen = [this](db::Query&) { PATTRANSACTION.ensureStarted(); };
    PATDETAILS.afterClose = [this](db::Query&) {
        if (PATTRANSACTION.active())
            PATTRANSACTION.commit();
    };
}

ClientDetails::Shown ClientDetails::read(int account)
{
    PATDETAILS.close();
    PATDETAILS.setParam(QStringLiteral("ACCOUNT"), account);
    PATDETAILS.open();
    Shown shown;
    const auto date = [this](const char* column) {
        const db::Field& field = PATDETAILS.field(QLatin1String(column));
        return field.isNull() ? QStringLiteral("None") : ui::formatDate(field.asDate());
    };
    if (!PATDETAILS.isEmpty()) {
        const Money balance = Money::fromVariant(PATDETAILS.field(QStringLiteral("BALANCE1")).value());
        shown.found = true;
        shown.balance = balance.toString();
        shown.owing = balance.roundedToPenny() < Money();
        shown.lastAttendance = date("LASTTREATMENT");
        shown.nextAppointment = date("NEXTAPPOINTMENT");
        shown.lastDischarge = date("LASTDISCHARGE");
    }
    PATDETAILS.close();
    return shown;
}
