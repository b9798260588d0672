/*
 * Finds clients with no treatment since a given date and writes their ACTIVED state, on a
 * transaction of its own. fetch() has to come first: it remembers the date and opens the list, and
 * marking is refused while the list is closed. markAll() and markAccounts() only choose the rows,
 * while markRows() edits them and has the list reopened for the same date.
 */
#include "clients/activedreview.h"

#include "platform/db/updatesql.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

// These texts are stored in ACTIVED as they stand, so rewording one would leave the rows already
// marked with the old text.
const QString ActiveDormantReview::Active = QStringLiteral("Active");
const QString ActiveDormantReview::Dormant = QStringLiteral("Dormant");

QString ActiveDormantReview::sql()
{
    // "not exists" rather than "not in": a treatment without an account
    // would make "not in" false for every client and empty the list. The
    // date is compared as "dat_ + 0" so that each client's treatments are
    // found by the account's index alone: the date's index would read a
    // year of every client's treatments once per client.
    return QStringLiteral(
        "select accnumber, title, first, surname, add1,\n"
        "(select max(pattreat.dat_) from pattreat where accnumber = patper.accnumber) as F_1,\n"
        "(select max(startdate) from diarytwo where diarytwo.account = patper.accnumber) as F_2,\n"
        "patper.actived\n"
        "from patper\n"
        "where not exists\n"
        "(select 1 from pattreat where pattreat.accnumber = patper.accnumber and pattreat.dat_ + 0 >= :date1)");
}

ActiveDormantReview::ActiveDormantReview(db::Connection& connection)
    : IBTransaction1(connection), IBQuery1(connection, &IBTransaction1)
{
    IBQuery1.setSQL(sql());
    db::UpdateSql update;
    // Of all the columns listed, only ACTIVED is written back. The row is found by the account
    // number as it was read.
    update.modify = QStringLiteral("update patper\nset\n  ACTIVED = :ACTIVED\nwhere\n  ACCNUMBER = :OLD_ACCNUMBER");
    update.table = QStringLiteral("PATPER");
    update.key = QStringLiteral("ACCNUMBER");
    update.modifyColumns = {QStringLiteral("ACTIVED")};
    db::applyUpdateSql(IBQuery1, update);
    IBQuery1.setKeepRowKey(QStringLiteral("ACCNUMBER"));
    IBQuery1.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    IBQuery1.afterOpen = [](db::Query& q) {
        const std::pair<const char*, const char*> labels[] = {
            {"ACCNUMBER", "Account"}, {"TITLE", "Title"}, {"FIRST", "First"},  {"SURNAME", "Surname"},
            {"ADD1", "Add 1"},        {"F_1", "Last tmnt."}, {"ACTIVED", "Active/Dormant"}, {"F_2", "Diary Appnt."}};
        for (const auto& [name, label] : labels)
            q.field(QLatin1String(name)).setDisplayLabel(QLatin1String(label));
        // max() over no rows gives null, so a client without treatments or diary entries shows
        // "Never" instead of an empty date.
        for (const char* date : {"F_1", "F_2"}) {
            q.field(QLatin1String(date)).onGetText = [](const db::Field& field) {
                return field.isNull() ? QStringLiteral("Never") : ui::formatDate(field.asDate());
            };
        }
    };
}

ActiveDormantReview::~ActiveDormantReview()
{
    // Rows posted one at a time in the grid may still be uncommitted, and this keeps them. The
    // error is shown here because an exception must not leave a destructor.
    try {
        if (IBTransaction1.active())
            IBTransaction1.commit();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void ActiveDormantReview::fetch(const QDate& date)
{
    // Remembered for reopen(), which runs after a commit or a batch and has no date passed to it.
    date_ = date;
    try {
        IBQuery1.close();
        IBQuery1.setParam(QStringLiteral("date1"), date);
        IBQuery1.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void ActiveDormantReview::reopen()
{
    IBQuery1.setParam(QStringLiteral("date1"), date_);
    IBQuery1.open();
}

bool ActiveDormantReview::markRows(const QString& state,
                                   const std::function<void(const std::function<void()>&)>& walk)
{
    // Covers both a list not yet fetched and one whose fetch failed.
    if (!IBQuery1.isOpen())
        return false;
    // Rows changed one at a time before the batch are kept whatever
    // becomes of it.
    if (IBTransaction1.active() && !db::commitAndReopen(IBTransaction1, [this] { reopen(); }))
        return false;
    return db::runInTransaction(
        IBTransaction1,
        [&] {
            // The walk moves the query to a row and then calls back; the callback changes whatever
            // row is current. The whole walk is one transaction, not one for each row.
            walk([&] {
                IBQuery1.edit();
                IBQuery1.field(QStringLiteral("ACTIVED")).setValue(state);
                IBQuery1.post();
            });
        },
        [this] { reopen(); });
}

bool ActiveDormantReview::markAll(const QString& state)
{
    return markRows(state, [this](const std::function<void()>& mark) {
        // ACTIVED is not part of the list's condition, so marking a row does not take it out of
        // the list during the walk.
        for (IBQuery1.first(); !IBQuery1.eof(); IBQuery1.next())
            mark();
    });
}

bool ActiveDormantReview::markAccounts(const QVariantList& accounts, const QString& state)
{
    return markRows(state, [&](const std::function<void()>& mark) {
        for (const QVariant& account : accounts) {
            // An account that is no longer in the list is passed over; marking without this test
            // would change whichever row happened to be current. With 12 and 40 selected and 40
            // gone, only 12 is marked.
            if (IBQuery1.locate(QStringLiteral("ACCNUMBER"), {account}))
                mark();
        }
    });
}
