// The active/dormant review: who is listed, and marking clients in batches
// that are committed whole or not at all.

#include "clients/actived.h"
#include "core/datamod.h"
#include "platform/ui/dates.h"
#include "platform/grid/datagrid.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QDateEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::BoxKind;

namespace {

// Dates count back from current_date, so the cases do not age. Client 1 was treated 10 days ago,
// client 2 800 days ago with a diary entry 700 days ago, and client 3 never. A cut-off one year
// back therefore lists 2 and 3.
const QStringList Seed = {
    "insert into patper (accnumber, first, surname) values (1, 'Recent', 'Client')",
    "insert into patper (accnumber, first, surname) values (2, 'Old', 'Client')",
    "insert into patper (accnumber, first, surname) values (3, 'Never', 'Treated')",
    "insert into pattreat (treatnum, accnumber, dat_) values (1, 1, current_date - 10)",
    "insert into pattreat (treatnum, accnumber, dat_) values (2, 2, current_date - 800)",
    "insert into diarytwo (activityid, account, startdate) values (1, 2, current_date - 700)",
};

// Walks the whole query and leaves its cursor at the end, so a caller must locate a row before
// reading fields. The accounts come back in the query's own order, which the comparisons depend
// on.
QList<int> listed(db::Query& list)
{
    QList<int> accounts;
    for (list.first(); !list.eof(); list.next())
        accounts << int(list.field(QStringLiteral("ACCNUMBER")).asInteger());
    return accounts;
}

}  // namespace

// Works the review window's buttons and checks the clients listed and the flag stored for each.
// Every test starts from a freshly seeded practice, so marks made by one cannot reach the next.
class TestActiveDormant : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::ProgramPractice> practice_;
    // Reads the flag from the database and not from the review's list, so it shows what was really
    // stored.
    QString state(int account)
    {
        return practice_->value(QStringLiteral("select actived from patper where accnumber = :a"), {{"a", account}})
            .toString();
    }

private slots:
    void init() { practice_ = std::make_unique<testing::ProgramPractice>(Seed); }
    // Runs after each test function, when the test's own window has already been destroyed, so the
    // practice outlives the window using it.
    void cleanup() { practice_.reset(); }

    void listsClientsNotTreatedSinceTheDate()
    {
        TfrmActiveD review;
        review.DateTimePicker1->setDate(QDate::currentDate().addYears(-1));
        review.FetchButton->click();
        db::Query& list = review.Review.IBQuery1;
        QCOMPARE(listed(list), QList<int>({2, 3}));
        QVERIFY(list.locate(QStringLiteral("ACCNUMBER"), {3}));
        QCOMPARE(list.field(QStringLiteral("F_1")).displayText(), QStringLiteral("Never"));
        QVERIFY(list.locate(QStringLiteral("ACCNUMBER"), {2}));
        QCOMPARE(list.field(QStringLiteral("F_2")).displayText(), ui::formatDate(QDate::currentDate().addDays(-700)));
        QCOMPARE(review.cxGrid1->footerText(QStringLiteral("ACCNUMBER")), QStringLiteral("Count is 2"));

        // A treatment line without an account empties nobody's review.
        practice_->practice.exec(QStringLiteral("insert into pattreat (treatnum, dat_) values (3, current_date)"));
        // In SQL, a NOT IN over a set containing a null is never true, so a query built that way
        // would list nobody once this row exists.
        review.FetchButton->click();
        QCOMPARE(listed(list), QList<int>({2, 3}));
    }

    void markAllAndMarkSelectedCommit()
    {
        TfrmActiveD review;
        review.FetchButton->click();  // today: everyone not treated today
        {
            ScriptedDialogs dialogs;
            dialogs.expect(BoxKind::Info, "Patients successfully marked");
            review.DormantAll->click();
        }
        QCOMPARE(QStringList({state(1), state(2), state(3)}), QStringList({"Dormant", "Dormant", "Dormant"}));

        QTableView& view = review.cxGrid1->view();
        // Row 2 is the third client, account 3. ClearAndSelect drops any earlier selection, so
        // only that client may turn Active.
        view.selectionModel()->select(view.model()->index(2, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        review.ActiveSelected->click();
        QCOMPARE(QStringList({state(1), state(2), state(3)}), QStringList({"Dormant", "Dormant", "Active"}));
        QVERIFY(review.Review.IBQuery1.isOpen());
    }

    void aFailureMidwayUndoesTheWholeBatch()
    {
        TfrmActiveD review;
        review.FetchButton->click();
        // Another station is changing client 2 and has not committed.
        db::Connection& other = practice_->practice.connection();
        db::Transaction editing(other);
        db::Query change(other, &editing);
        change.setSQL(QStringLiteral("update patper set tel1 = '1' where accnumber = 2"));
        // The uncommitted update holds client 2's row, so marking that client conflicts while
        // `editing` is open.
        change.execSQL();
        {
            ScriptedDialogs dialogs;
            // Any wording is accepted, so the test does not depend on the text of the failure.
            dialogs.expect(BoxKind::Info, TextMatch::any());
            review.DormantAll->click();
        }
        editing.rollback();
        // The seed sets no flag, so Active is the starting value. Client 1 would read Dormant if a
        // mark made before the conflict had been kept.
        QCOMPARE(QStringList({state(1), state(2), state(3)}), QStringList({"Active", "Active", "Active"}));
        QCOMPARE(listed(review.Review.IBQuery1), QList<int>({1, 2, 3}));
    }
};

QTEST_MAIN(TestActiveDormant)
#include "tst_activedormant.moc"
