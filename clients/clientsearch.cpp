#include "clients/clientsearch.h"

namespace {

struct ModeQuery {
    const char* condition;  // with the mode's one parameter
    const char* order;
    const char* fourthColumn;
    const char* fourthLabel;
};

// The plan of the account search keeps to the account key, in its order.
const ModeQuery Modes[] = {
    {"upper(SURNAME) starting with :surname", "order by SURNAME", "ADD1", "Add 1"},
    {"upper(FIRST) starting with :first", "order by FIRST", "ADD1", "Add 1"},
    {"ACCNUMBER = :account plan (PATPER index (PATPERACCNUMBER))", "order by ACCNUMBER", "ADD1", "Add 1"},
    {"IDCODE starting with :idcode", "order by IDCODE", "IDCODE", "IDCode"},
};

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
        // ID codes too are searched upper-cased, but compared as stored.
        value = typed.toUpper();
    }
    q.setParam(q.paramNames().first(), value);
    q.reopen();  // the grid shows the new rows in place of the last search's
    if (q.isEmpty())
        return {Outcome::NoneFound, QStringLiteral("No records found. Please try again")};
    return {Outcome::Found, {}};
}
