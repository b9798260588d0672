// Lookup boxes read their list only when its rows are needed.

#include "platform/db/lookupcombo.h"
#include "support/dropdown.h"
#include "support/temp_practice.h"

#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

class TestLookupCombo : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the box goes before the query it reads and the
    // query before the database it is connected to.
    std::unique_ptr<testing::TempPractice> practice_;
    std::unique_ptr<db::Query> gps_;
    std::unique_ptr<db::LookupCombo> combo_;

private slots:
    void initTestCase()
    {
        practice_ = std::make_unique<testing::TempPractice>();
        // The twelve rows are shared by all the tests. Numbered from 1, they let a query choose
        // its length with docnumber <= n.
        for (int n = 1; n <= 12; ++n)
            practice_->exec(QStringLiteral("insert into gp (docnumber, surname) values (%1, 'Doctor %1')").arg(n));
    }
    void init()
    {
        gps_ = std::make_unique<db::Query>(practice_->connection());
        gps_->setSQL(QStringLiteral("select * from gp where docnumber <= 5 order by docnumber"));
        combo_ = std::make_unique<db::LookupCombo>();
        // The box is tied to the query while that is still closed, so the tests see what it does
        // when the list opens.
        combo_->setLookup(gps_.get(), QStringLiteral("DOCNUMBER"), {QStringLiteral("SURNAME")}, {QStringLiteral("SURNAME")});
        gps_->open();
    }
    void cleanup()
    {
        // The box was given a plain pointer to the query, so it has to go first.
        combo_.reset();
        gps_.reset();
    }
    void cleanupTestCase() { practice_.reset(); }

    void openingTheListReadsNoMoreThanItsFirstRow()
    {
        // Five rows qualify, but only one has been fetched and the box holds none.
        QCOMPARE(gps_->fetchedCount(), 1);
        QCOMPARE(combo_->count(), 0);
    }

    void aKeyToShowReadsTheList()
    {
        combo_->setKey(3);
        QCOMPARE(combo_->currentText(), QStringLiteral("Doctor 3"));
        // Finding the row for key 3 brings in all five rows, not just those up to the match.
        QCOMPARE(combo_->count(), 5);
    }

    // A key finds its row whatever the width or form of the number.
    void aKeyFindsItsRowByValue_data()
    {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("integer") << QVariant(4) << "Doctor 4";
        QTest::newRow("bigint") << QVariant(qint64(4)) << "Doctor 4";
        QTest::newRow("text") << QVariant(QStringLiteral("4")) << "Doctor 4";
        QTest::newRow("none such") << QVariant(99) << "";
        QTest::newRow("null") << QVariant() << "";
    }
    void aKeyFindsItsRowByValue()
    {
        QFETCH(QVariant, key);
        QFETCH(QString, shown);
        // Starts from a row that is shown, so the "none such" and "null" rows prove that the text
        // is cleared and not merely that it was empty to begin with.
        combo_->setKey(2);
        combo_->setKey(key);
        QCOMPARE(combo_->currentText(), shown);
    }

    void aKeyPressReadsTheListAndPicksFromNoRow()
    {
        QSignalSpy chosen(combo_.get(), &db::LookupCombo::keyChosen);
        QTest::keyClick(combo_.get(), Qt::Key_Down);
        // With no row current, Down moves to the first one, which can only happen if the key press
        // has filled the list. The choice is signalled once.
        QCOMPARE(combo_->currentText(), QStringLiteral("Doctor 1"));
        QCOMPARE(chosen.count(), 1);
    }

    // A click drops the list down as a table of the list fields, the key out
    // of sight, as tall as its rows; a click on a row picks it.
    void aClickDropsDownEveryRowToPick_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1;
        QTest::newRow("five") << 5;
        QTest::newRow("more than the box shows at once") << 12;
    }
    void aClickDropsDownEveryRowToPick()
    {
        QFETCH(int, rows);
        // init has already opened the list with five rows, so it is closed and opened again with
        // the length this row asks for.
        gps_->close();
        gps_->setSQL(QStringLiteral("select * from gp where docnumber <= %1 order by docnumber").arg(rows));
        gps_->open();
        combo_->show();
        QSignalSpy chosen(combo_.get(), &db::LookupCombo::keyChosen);
        // Rows count from 0, so rows - 1 is the last one. For 12 it has to be reached beyond those
        // shown at once. The result is empty on success and otherwise says what went wrong.
        const QString wrong = kxtest::pickWithMouse(*combo_, rows - 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        auto* table = qobject_cast<QTableView*>(combo_->view());
        QVERIFY(table);
        // Column 0 holds the key and is hidden by a width of zero, so the surname is read from
        // column 1.
        QCOMPARE(table->columnWidth(0), 0);
        QCOMPARE(table->model()->index(rows - 1, 1).data().toString(), QStringLiteral("Doctor %1").arg(rows));
        QCOMPARE(chosen.count(), 1);
        // The signal's first argument is the key, not the row index: picking row 11 of 12 gives
        // 12.
        QCOMPARE(chosen.at(0).at(0).toInt(), rows);
        QCOMPARE(combo_->currentText(), QStringLiteral("Doctor %1").arg(rows));
    }

    void aReopenedListIsReadAgain()
    {
        combo_->setKey(2);
        practice_->exec(QStringLiteral("update gp set surname = 'Renamed' where docnumber = 2"));
        gps_->close();
        gps_->open();
        // setKey is not called again: the box keeps key 2 across the close and reopen and shows
        // the new surname for it.
        QCOMPARE(combo_->currentText(), QStringLiteral("Renamed"));
        // The database outlives this test, so the surname is put back for the others.
        practice_->exec(QStringLiteral("update gp set surname = 'Doctor 2' where docnumber = 2"));
    }
};

QTEST_MAIN(TestLookupCombo)
#include "tst_lookupcombo.moc"
