// The client search's queries on a practice with a few clients.

#include "clients/clientsearch.h"
#include "support/temp_practice.h"

#include <QtTest>

using Mode = ClientSearch::Mode;
using Kind = ClientSearch::Outcome::Kind;

// Six clients are loaded once into a temporary practice, and ClientSearch is then checked for the
// accounts, outcome and message each mode gives. The tests share that practice but build their own
// ClientSearch on its connection, so no query or transaction carries over. A test first calls
// search(), then walks the mode's query with accounts(). Mode is registered as a metatype so that
// a test data column can carry it.
Q_DECLARE_METATYPE(ClientSearch::Mode)

namespace {

// Accounts found, in the order the query gives them.
QList<int> accounts(db::Query& query)
{
    QList<int> found;
    // A closed query counts as no accounts, so rows that expect nothing need no separate case.
    if (!query.isOpen())
        return found;
    // Starting from first() makes the list independent of where the search left the cursor; the
    // query ends at eof.
    for (query.first(); !query.eof(); query.next())
        found << int(query.field(QStringLiteral("ACCNUMBER")).asInteger());
    return found;
}

}  // namespace

class TestClientSearch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::TempPractice> practice_;

private slots:
    void initTestCase()
    {
        practice_ = std::make_unique<testing::TempPractice>();
        // Asmith contains "smith" without starting with it, and account 12 sits beside 1 and 2 to
        // show up partial number matches.
        const char* clients[][4] = {
            {"1", "Smith", "John", "NTH00001"},   {"2", "smithson", "Joanna", "nth00002"},
            {"3", "Asmith", "Jo", "STH00003"},    {"4", "O'Brien", "Mary", "NTH00004"},
            {"5", "SMITHERS", "Peter", "NTH10005"}, {"12", "Jones", "Siobhan", "EST00012"},
        };
        for (const auto& c : clients) {
            // The values become part of the SQL text, so a quote is doubled: O'Brien goes in as
            // 'O''Brien'.
            practice_->exec(QStringLiteral("insert into patper (accnumber, surname, first, idcode) values (%1, '%2', '%3', '%4')")
                                .arg(QLatin1String(c[0]), QString::fromLatin1(c[1]).replace("'", "''"),
                                     QLatin1String(c[2]), QLatin1String(c[3])));
        }
    }
    void cleanupTestCase() { practice_.reset(); }

    void search_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("found");
        // Capitals sort before small letters here: SMITHERS (5), Smith (1), smithson (2). Ignoring
        // case would put Smith first.
        QTest::newRow("surname start in any case, by surname")
            << ClientSearch::Surname << "smi" << QList<int>{5, 1, 2};
        QTest::newRow("surname with a quote") << ClientSearch::Surname << "o'b" << QList<int>{4};
        // As a wildcard this would find all six clients.
        QTest::newRow("surname wildcards are letters") << ClientSearch::Surname << "%" << QList<int>{};
        // Sorted by first name: Jo, Joanna, John. Surname order would give 3, 1, 2.
        QTest::newRow("first name") << ClientSearch::FirstName << "jo" << QList<int>{3, 2, 1};
        QTest::newRow("account number") << ClientSearch::AccountNumber << "12" << QList<int>{12};
        QTest::newRow("account number with blanks") << ClientSearch::AccountNumber << " 1 " << QList<int>{1};
        QTest::newRow("account number not found") << ClientSearch::AccountNumber << "99" << QList<int>{};
        // A wildcard underscore would find Smith, SMITHERS and smithson.
        QTest::newRow("surname underscore is a letter") << ClientSearch::Surname << "sm_th" << QList<int>{};
        QTest::newRow("a paste longer than any surname") << ClientSearch::Surname << QString(500, 'S') << QList<int>{};
        // NTH10005 drops out at the fourth character, and the small-letter nth00002 sorts last.
        QTest::newRow("ID code in any case") << ClientSearch::IdCode << "nth0" << QList<int>{1, 4, 2};
        QTest::newRow("ID code longer than the column") << ClientSearch::IdCode << QString(15, 'n') << QList<int>{};
    }
    void search()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, typed);
        QFETCH(QList<int>, found);
        ClientSearch search(practice_->connection());
        const ClientSearch::Outcome outcome = search.search(mode, typed);
        // The expected kind follows from the list; Refused and NothingTyped have tests of their
        // own.
        QCOMPARE(outcome.kind, found.isEmpty() ? Kind::NoneFound : Kind::Found);
        if (found.isEmpty())
            QCOMPARE(outcome.message, QStringLiteral("No records found. Please try again"));
        QCOMPARE(accounts(search.query(mode)), found);
    }

    void accountThatIsNoNumberIsRefused()
    {
        ClientSearch search(practice_->connection());
        // A good search first, so that the refusal has an open result to close.
        search.search(ClientSearch::AccountNumber, QStringLiteral("12"));
        const ClientSearch::Outcome outcome = search.search(ClientSearch::AccountNumber, QStringLiteral("12a"));
        QCOMPARE(outcome.kind, Kind::Refused);
        QCOMPARE(outcome.message, QStringLiteral("12a is not a proper number. Please try again"));
        QVERIFY(!search.accountsearch.isOpen());
    }

    void emptyTextKeepsTheLastResult()
    {
        ClientSearch search(practice_->connection());
        search.search(ClientSearch::Surname, QStringLiteral("jon"));
        QCOMPARE(search.search(ClientSearch::Surname, QString()).kind, Kind::NothingTyped);
        QCOMPARE(accounts(search.surnamesearch), QList<int>{12});
    }

    void eachSearchEndsItsTransaction()
    {
        ClientSearch search(practice_->connection());
        search.search(ClientSearch::Surname, QStringLiteral("smi"));
        // The transaction lasts as long as the open result and ends when the query is closed.
        QVERIFY(search.SearchTransaction.active());
        search.surnamesearch.close();
        QVERIFY(!search.SearchTransaction.active());
    }

    void resultsAreLabelled()
    {
        ClientSearch search(practice_->connection());
        search.search(ClientSearch::IdCode, QStringLiteral("EST"));
        QStringList labels;
        for (int i = 0; i < 4; ++i)
            labels << search.IDSearch.fieldAt(i).displayLabel();
        QCOMPARE(labels, QStringList({"Account", "First", "Surname", "IDCode"}));
    }
};

// No widgets are used, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestClientSearch)
#include "tst_clientsearch.moc"
