// Loans of stock items: the stock count kept in step with loans and
// returns, also with two stations lending the last unit, and the command
// that opens the loan manager.

#include "clients/commands.h"
#include "clients/loanmanager.h"
#include "clients/loanstock.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/db/transaction.h"
#include "platform/db/useraction.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

const char* NoStock = "Insufficient stock";
const char* Reorder = "This item has reached its re-order level";

// Clients 7 (Ann Hale) and 8 (Tom Reed); crutches (2 in stock), a knee
// brace (the last one, re-order level 1) and slings (none). Tom has one
// pair of crutches out (loan 10) and one returned (loan 11).
class Practice : public testing::ProgramPractice {
public:
    Practice()
        : ProgramPractice({
              u"insert into patper (accnumber, first, surname) values (7, 'Ann', 'Hale')"_s,
              u"insert into patper (accnumber, first, surname) values (8, 'Tom', 'Reed')"_s,
              u"insert into item (itemnum, line, numinstock, reorderlev) values (1, 'Crutches', 2, 0)"_s,
              u"insert into item (itemnum, line, numinstock, reorderlev) values (2, 'Knee brace', 1, 1)"_s,
              u"insert into item (itemnum, line, numinstock, reorderlev) values (3, 'Sling', 0, 0)"_s,
              u"insert into loan (loanum, accnumber, itemnum, line, dateout) values (10, 8, 1, 'Crutches', '2024-01-01')"_s,
              u"insert into loan (loanum, accnumber, itemnum, line, dateout, datein) "
              "values (11, 8, 1, 'Crutches', '2024-01-01', '2024-01-20')"_s,
              u"execute procedure resetgens"_s,
          })
    {
        clients::attachCommands(*mainform);
        makeCurrent(7);
    }
    int stock(int item) { return value(u"select numinstock from item where itemnum = %1"_s.arg(item)).toInt(); }
    int loansOf(int account) { return value(u"select count(*) from loan where accnumber = %1"_s.arg(account)).toInt(); }
};

struct Manager {
    TLoanMan w;
    Manager()
    {
        w.LoanAccount = 7;
        w.show();
    }
    void post() { w.DBNavigator1->button(db::NavigatorButton::Post)->click(); }
    void settle() { QTRY_VERIFY(!w.SavePending()); }
    // A new loan of `item`, chosen in the items grid, as far as its post.
    void lend(int item, const QDate& dateIn = {})
    {
        QVERIFY(w.loans.locate(u"ITEMNUM"_s, {item}));
        w.patients.append();
        if (dateIn.isValid())
            w.patients.field(u"DATEIN"_s).setValue(dateIn);
        post();
        settle();
    }
};

}  // namespace

class TestLoans : public QObject {
    Q_OBJECT

private slots:
    void theStockFollowsTheDateIn_data()
    {
        QTest::addColumn<int>("loan");  // 0: a new loan of the item
        QTest::addColumn<int>("item");
        QTest::addColumn<QDate>("dateIn");  // null: cleared or left empty
        QTest::addColumn<bool>("changeDueDate");
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("refused");
        const QDate returned(2024, 1, 20);
        QTest::newRow("lent") << 0 << 1 << QDate() << false << 1 << false;
        QTest::newRow("lent and returned at once") << 0 << 1 << QDate::currentDate() << false << 2 << false;
        QTest::newRow("none left to lend") << 0 << 3 << QDate() << false << 0 << true;
        QTest::newRow("returned") << 10 << 1 << returned << false << 3 << false;
        QTest::newRow("returned loan saved again") << 11 << 1 << returned << true << 2 << false;
        QTest::newRow("return date changed") << 11 << 1 << QDate(2024, 1, 25) << false << 2 << false;
        QTest::newRow("return undone") << 11 << 1 << QDate() << false << 1 << false;
    }
    void theStockFollowsTheDateIn()
    {
        QFETCH(int, loan);
        QFETCH(int, item);
        QFETCH(QDate, dateIn);
        QFETCH(bool, changeDueDate);
        QFETCH(int, stock);
        QFETCH(bool, refused);
        Practice p;
        const int loansBefore = p.value(u"select count(*) from loan"_s).toInt();
        Manager m;
        ScriptedDialogs boxes;
        if (refused)
            boxes.expect(BoxKind::Warning, NoStock);
        if (loan == 0) {
            m.lend(item, dateIn);
        } else {
            QVERIFY(m.w.patients.locate(u"LOANUM"_s, {loan}));
            m.w.patients.edit();
            m.w.patients.field(u"DATEIN"_s).setValue(dateIn.isValid() ? QVariant(dateIn) : QVariant());
            if (changeDueDate)
                m.w.patients.field(u"DATEDUE"_s).setValue(QDate(2024, 3, 1));
            m.post();
            m.settle();
        }
        boxes.verifyDone();
        QCOMPARE(p.stock(item), stock);
        QCOMPARE(p.value(u"select count(*) from loan"_s).toInt(), loansBefore + (loan == 0 && !refused ? 1 : 0));
        QVERIFY(m.w.patients.isOpen() && m.w.loans.isOpen());
        if (loan == 0 && !refused)
            QCOMPARE(p.value(u"select accnumber || ' ' || line || ' ' || dateout from loan where itemnum = %1 "
                             "and loanum > 11"_s.arg(item))
                         .toString(),
                     u"7 Crutches "_s + QDate::currentDate().toString(Qt::ISODate));
    }

    // The last knee brace: the re-order level is said and it is lent; the
    // next loan of it is refused.
    void theLastUnitIsLentOnce()
    {
        Practice p;
        Manager m;
        ScriptedDialogs boxes;
        boxes.expect(BoxKind::Info, Reorder);
        m.lend(2);
        boxes.expect(BoxKind::Warning, NoStock);
        m.lend(2);
        boxes.verifyDone();
        QCOMPARE(p.stock(2), 0);
        QCOMPARE(p.loansOf(7), 1);
    }

    // Another station lends the last brace first, or is lending it while
    // this one tries: this one is refused and writes nothing.
    void twoStationsLendTheLastUnit_data()
    {
        QTest::addColumn<bool>("otherCommitted");
        QTest::newRow("lent there") << true;
        QTest::newRow("being lent there") << false;
    }
    void twoStationsLendTheLastUnit()
    {
        QFETCH(bool, otherCommitted);
        Practice p;
        Manager m;  // shows the brace in stock
        db::Transaction other(p.practice.connection());
        LoanStock otherStock(p.practice.connection(), other);
        other.start();
        otherStock.Apply(2, LoanStockMoves(true, false, false));
        if (otherCommitted)
            other.commit();
        ScriptedDialogs boxes;
        if (otherCommitted)
            boxes.expect(BoxKind::Warning, NoStock);
        else
            boxes.expect(BoxKind::Info, db::Error::lockConflictText());
        m.lend(2);
        boxes.verifyDone();
        if (!otherCommitted)
            other.rollback();
        QCOMPARE(p.stock(2), otherCommitted ? 0 : 1);
        QCOMPARE(p.loansOf(7), 0);
    }

    // Dates out of order are refused and the loan kept for the user to mend.
    void datesOutOfOrderAreRefused()
    {
        Practice p;
        Manager m;
        ScriptedDialogs boxes;
        boxes.expect(BoxKind::Info, "The date in cannot be before the date out");
        QVERIFY(m.w.loans.locate(u"ITEMNUM"_s, {1}));
        m.w.patients.append();
        m.w.patients.field(u"DATEOUT"_s).setValue(QDate(2024, 5, 10));
        m.w.patients.field(u"DATEIN"_s).setValue(QDate(2024, 5, 1));
        m.post();
        boxes.verifyDone();
        QVERIFY(db::isEditing(m.w.patients));
        QCOMPARE(p.stock(1), 2);
        m.w.patients.field(u"DATEIN"_s).setValue(QDate(2024, 5, 12));
        m.post();
        m.settle();
        QCOMPARE(p.stock(1), 2);
        QCOMPARE(p.loansOf(7), 1);
    }

    // The side bar's "Lend an item" for the current client; closing reads
    // the client again, whose caption counts the items out.
    void theCommandLendsToTheCurrentClient()
    {
        Practice p;
        const Command* command = mainform->command(u"LendAnItemClick"_s);
        QVERIFY(command && command->available());
        ModalDrivers drivers;
        drivers.on(u"TLoanMan"_s, [](QDialog& d) {
            auto& window = static_cast<TLoanMan&>(d);
            QCOMPARE(window.LoanAccount, 7);
            QCOMPARE(window.AccountLabel->text(), u"Account: 7"_s);
            QVERIFY(window.loans.locate(u"ITEMNUM"_s, {1}));
            window.patients.append();
            window.patients.field(u"DATEDUE"_s).setValue(QDate::currentDate().addDays(14));
            window.accept();  // closing posts the loan and commits it
        });
        command->run();
        QCOMPARE(drivers.shown(), QStringList{u"TLoanMan"_s});
        QCOMPARE(p.loansOf(7), 1);
        QCOMPARE(p.stock(1), 1);
        QVERIFY(mainform->panel12->text().contains(u"1 items on loan"_s));

        DataModule2->Patient_search.close();
        ScriptedDialogs boxes;
        boxes.expect(BoxKind::Info, "Please search for a patient before lending an item");
        runCommand(*command, mainform->commandState());
    }
};

QTEST_MAIN(TestLoans)
#include "tst_loans.moc"
