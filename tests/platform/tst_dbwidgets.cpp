// The data-aware widgets (grid model, bound editors, navigator) over a
// scratch database opened with the embedded engine.

#include "platform/db/datasetmodel.h"
#include "platform/db/dateedit.h"
#include "platform/db/fieldbindings.h"
#include "platform/ui/textlimit.h"
#include "platform/db/navigator.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

using namespace db;
using testing::TempDatabase;

namespace {

// The order matters twice: the insert statement in people() lists its values in this order, and a
// model over people() has its columns in it.
const QString peopleColumns = QStringLiteral("ID, NAME, ACTIVE, TITLE, BORN, FEE, NOTES");

// The names come in the order findChildren gives the buttons, and callers compare whole lists, so
// the expected names have to stand in that order too.
QStringList enabledButtons(const Navigator& navigator)
{
    QStringList names;
    for (auto* button : navigator.findChildren<QAbstractButton*>()) {
        if (button->isEnabled())
            names << button->objectName();
    }
    return names;
}

// Replaces an editor's text with key events, as a user would, so the bindings see typing and not a
// setText() from code. Select-all makes the first key replace the old text; with nothing to type,
// Backspace deletes the selection.
void typeInto(QWidget& editor, const QString& text)
{
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(&editor, Qt::Key_Backspace);
    else
        QTest::keyClicks(&editor, text);
}

// Tells the editor it lost the focus by handing it the event directly. The editors it is used on
// are never shown and so never have the real focus, which means clearFocus() would have nothing to
// do.
void leave(QWidget& editor)
{
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&editor, &focusOut);
}

}  // namespace

// Each test function, and each of its data rows, runs between its own init() and cleanup() and so
// starts with an empty PEOPLE table. A dataset is a local of the test and is gone before cleanup()
// drops the database it works on.
class TestDbWidgets : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> scratch;

    Connection& conn() { return scratch->connection(); }

    // Adds a row past the datasets under test and commits it. The commit takes along whatever else
    // is pending in the scratch database's transaction, so call this before a test starts changing
    // data. Values left out are stored as null.
    void addPerson(int id, const QString& name, const QVariant& active = {}, const QVariant& born = {})
    {
        Query q(conn());
        q.setSQL(QStringLiteral("insert into PEOPLE (ID, NAME, ACTIVE, BORN) values (:ID, :NAME, :ACTIVE, :BORN)"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("NAME"), name);
        q.setParam(QStringLiteral("ACTIVE"), active);
        q.setParam(QStringLiteral("BORN"), born);
        q.execSQL();
        scratch->transaction().commit();
    }

    // An editable dataset over PEOPLE, in the default transaction.
    std::unique_ptr<Query> people()
    {
        auto q = std::make_unique<Query>(conn());
        q->setSQL(QStringLiteral("select %1 from PEOPLE order by ID").arg(peopleColumns));
        // These three statements are what makes the dataset editable; a test that clears them gets
        // a read-only one. The update does not set ID, so a changed ID on an existing row is not
        // written.
        q->setInsertSQL(
            QStringLiteral("insert into PEOPLE (%1) values (:ID, :NAME, :ACTIVE, :TITLE, :BORN, :FEE, :NOTES)")
                .arg(peopleColumns));
        q->setModifySQL(QStringLiteral("update PEOPLE set NAME = :NAME, ACTIVE = :ACTIVE, TITLE = :TITLE, "
                                       "BORN = :BORN, FEE = :FEE, NOTES = :NOTES where ID = :OLD_ID"));
        q->setDeleteSQL(QStringLiteral("delete from PEOPLE where ID = :OLD_ID"));
        // A new row gets its key here, before the user types. The generator is set to 100 in
        // init(), so the first new row is 101 and stays clear of the small IDs the tests give to
        // addPerson().
        q->onNewRecord = [](Query& d) {
            d.field(QStringLiteral("ID")).setValue(nextGeneratorValue(d.connection(), QStringLiteral("GEN_PEOPLE")));
        };
        return q;
    }

    // What the database holds (as this transaction sees it).
    QVariant stored(int id, const QString& column)
    {
        // A query of its own reads the table, so the answer does not come from the rows the tested
        // dataset holds in memory. The column is put into the statement's text because a column
        // name cannot be a parameter.
        Query q(conn());
        q.setSQL(QStringLiteral("select %1 from PEOPLE where ID = :ID").arg(column));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        // A missing row gives a text instead of null, so that a deleted row and a null column can
        // be told apart; navigatorBeforeAction expects this very text.
        return q.isEmpty() ? QVariant(QStringLiteral("(no row)")) : q.field(column).value();
    }

private slots:
    // The expected texts depend on this locale: dates as 28/02/1961 and amounts as £10.00 would
    // fail under the locale of another machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void init()
    {
        scratch = std::make_unique<TempDatabase>(TempDatabase::Kind::Scratch);
        scratch->exec(QStringLiteral(
            "create table PEOPLE (ID integer not null primary key, NAME varchar(25), ACTIVE varchar(1), "
            "TITLE varchar(10), BORN date, FEE double precision, NOTES blob sub_type text)"));
        scratch->exec(QStringLiteral("create generator GEN_PEOPLE"));
        scratch->exec(QStringLiteral("set generator GEN_PEOPLE to 100"));
    }
    void cleanup() { scratch.reset(); }

    void modelFetchesOnDemand()
    {
        // IDs run from 0 to 4999, so row number and ID agree and the last row holds "n4999". One
        // block on the server replaces 5000 single inserts.
        scratch->exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 5000) do begin "
            "insert into PEOPLE (ID, NAME) values (:i, 'n' || :i); i = i + 1; end end"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE order by ID"));
        DatasetModel model(&q);
        // A visible view with a small height asks the model for rows as it would in the program;
        // without it nothing would show how much an open fetches.
        QTableView view;
        view.setModel(&model);
        view.resize(400, 300);
        view.show();

        q.open();
        QCoreApplication::processEvents();
        QVERIFY2(model.rowCount() < 1000, "opening fetched far more rows than a screen shows");
        QVERIFY(model.canFetchMore({}));
        // One fetchMore() adds exactly one batch as long as that many rows are left, and the model
        // never counts rows the dataset has not fetched.
        const int before = model.rowCount();
        model.fetchMore({});
        QCOMPARE(model.rowCount(), before + DatasetModel::fetchBatch);
        QCOMPARE(model.rowCount(), q.fetchedCount());
        while (model.canFetchMore({}))
            model.fetchMore({});
        QCOMPARE(model.rowCount(), 5000);
        QCOMPARE(model.index(4999, 1).data().toString(), QStringLiteral("n4999"));

        // Closing must empty the model at once: no events are processed before the count is read.
        q.close();
        QCOMPARE(model.rowCount(), 0);
        q.open();
        q.last();  // the dataset fetches by itself: the model follows
        QCOMPARE(model.rowCount(), 5000);
    }

    // A dataset closed and opened again keeps the views' header sections
    // when its columns are the same; otherwise the model takes up the new
    // columns, and a dataset left closed loses them.
    void modelColumnsAcrossAReopen_data()
    {
        // "meanwhile" is what happens between close() and the check, and "columns" are the headers
        // the model must show in the end.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("opened again") << "open" << QStringList{"ID", "NAME"};
        QTest::newRow("another statement") << "other statement" << QStringList{"NAME", "FEE", "BORN"};
        QTest::newRow("a field hidden") << "hide" << QStringList{"NAME"};
        QTest::newRow("left closed") << "nothing" << QStringList{};
    }
    void modelColumnsAcrossAReopen()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, columns);
        addPerson(1, QStringLiteral("Ann"));
        addPerson(2, QStringLiteral("Bob"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE order by ID"));
        DatasetModel model(&q);
        q.open();
        q.close();
        // Both changes are made while the dataset is closed. The hidden field shows that a field's
        // settings outlive a close and still count when the dataset opens again.
        if (meanwhile == QLatin1String("other statement"))
            q.setSQL(QStringLiteral("select NAME, FEE, BORN from PEOPLE order by ID"));
        else if (meanwhile == QLatin1String("hide"))
            q.field(QStringLiteral("ID")).setVisible(false);
        if (meanwhile != QLatin1String("nothing"))
            q.open();
        // Work the model may have put off to the event loop is done before its columns are read.
        QCoreApplication::processEvents();

        QStringList shown;
        for (int column = 0; column < model.columnCount(); ++column)
            shown << model.headerData(column, Qt::Horizontal).toString();
        QCOMPARE(shown, columns);
        QCOMPARE(model.rowCount(), columns.isEmpty() ? 0 : q.fetchedCount());
        // NAME stands in another place in each result, column 1 of ID, NAME but column 0 of the
        // other two, so data read by an old column number would show up here.
        if (!columns.isEmpty())
            QCOMPARE(model.index(0, int(columns.indexOf(QStringLiteral("NAME")))).data().toString(), QStringLiteral("Ann"));
    }

    // A reopen puts the new rows where the old ones were: the rows in common
    // change in place (no reset, no emptying), only the difference comes or
    // goes; a selection of several rows goes with the old rows; a reopen
    // that does not open leaves the views empty.
    void reopenReplacesTheRowsInPlace_data()
    {
        // "first" and "second" are the prefixes the statement filters on before and after the
        // reopen: "a" finds a1 to a3, "b2" one row, "z" none. "removals" counts rowsRemoved
        // signals and not rows, so going from three rows to one is a single removal.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("removals");
        QTest::newRow("as many rows") << "a" << "b" << QStringList{"b1", "b2", "b3"} << 0;
        QTest::newRow("fewer rows") << "a" << "b2" << QStringList{"b2"} << 1;
        QTest::newRow("more rows") << "a2" << "b" << QStringList{"b1", "b2", "b3"} << 0;
        QTest::newRow("none") << "a" << "z" << QStringList{} << 1;
        QTest::newRow("the open fails") << "a" << "fail" << QStringList{} << 1;
    }
    void reopenReplacesTheRowsInPlace()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, names);
        QFETCH(int, removals);
        int id = 0;
        for (const char* name : {"a1", "a2", "a3", "b1", "b2", "b3"})
            addPerson(++id, QLatin1String(name));
        auto q = people();
        q->setSQL(QStringLiteral("select %1 from PEOPLE where NAME starting with :p order by ID").arg(peopleColumns));
        // Stands in for a statement the database refuses. The exception leaves reopen() after the
        // old rows are given up, so the dataset ends closed.
        q->beforeOpen = [](Query& d) {
            if (d.param(QStringLiteral("p")) == QLatin1String("fail"))
                throw Error(QStringLiteral("no such rows"));
        };
        DatasetModel model(q.get());
        QTableView view;
        linkView(view, model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // An editor bound to the same dataset has to follow the reopen along with the grid.
        QLineEdit nameEdit;
        bindField(q.get(), QStringLiteral("NAME"), &nameEdit);
        view.show();
        q->setParam(QStringLiteral("p"), first);
        q->open();
        QCoreApplication::processEvents();
        const int name = model.columnOf(QStringLiteral("NAME"));
        // Row 0 is already selected as the current row, so this makes a selection of two rows.
        // With the prefix "a2" there is one row and nothing to add.
        if (model.rowCount() > 1)
            view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        // The spies are made after the first open, so its own signals are not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        q->setParam(QStringLiteral("p"), second);
        if (second == QLatin1String("fail"))
            QVERIFY_THROWS_EXCEPTION(Error, q->reopen());
        else
            q->reopen();
        QCoreApplication::processEvents();

        // A reopen need not have fetched the whole result yet, so the rest is fetched before the
        // names are compared.
        while (model.canFetchMore({}))
            model.fetchMore({});
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row, name).data().toString();
        QCOMPARE(shown, names);
        QCOMPARE(resets.count(), q->isOpen() ? 0 : 1);  // a closed dataset's columns go
        QCOMPARE(removed.count(), removals);
        // With no rows, names.value(0) is an empty string and the editor must be empty. It stays
        // enabled on an open dataset without rows, where typing can start a new one, and is
        // disabled when the open failed.
        QCOMPARE(nameEdit.text(), names.value(0));
        QCOMPARE(nameEdit.isEnabled(), q->isOpen());
        // The second selected row must not survive: what remains is the dataset's current row.
        if (!names.isEmpty())
            QCOMPARE(view.selectionModel()->selectedRows(), QModelIndexList{model.index(0, 0)});
    }

    void modelColumnsAndText()
    {
        addPerson(1, QStringLiteral("Ann"), {}, QDate(1961, 2, 28));
        addPerson(2, QStringLiteral("Bob"));
        scratch->exec(QStringLiteral("update PEOPLE set FEE = 1234.5 where ID = 1"));
        scratch->exec(QStringLiteral("update PEOPLE set FEE = 10 where ID = 2"));
        auto q = people();
        q->open();
        q->field(QStringLiteral("ID")).setVisible(false);
        q->field(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Surname"));
        DatasetModel model(q.get());
        QAbstractItemModelTester tester(&model);
        // The field settings above were changed on an open dataset, so the model is told to take
        // them up again. Of the seven columns six are left, and a hidden one has no column number.
        model.refreshColumns();
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Surname"));
        const int born = model.columnOf(QStringLiteral("BORN"));
        // The lower-case name is deliberate in its effect: columnOf() must find a field whatever
        // the case of the name.
        const int fee = model.columnOf(QStringLiteral("fee"));
        const int name = model.columnOf(QStringLiteral("NAME"));
        QCOMPARE(model.columnOf(QStringLiteral("ID")), -1);

        QCOMPARE(model.index(0, born).data().toString(), QStringLiteral("28/02/1961"));
        // EditRole gives the date itself, while the display role gives the formatted text. A null
        // date shows as an empty text.
        QCOMPARE(model.index(0, born).data(Qt::EditRole).toDate(), QDate(1961, 2, 28));
        QCOMPARE(model.index(1, born).data().toString(), QString());
        QCOMPARE(model.index(0, fee).data().toString(), QStringLiteral("1234.5"));

        // Each row shows its own text, whatever the current row.
        QCOMPARE(q->currentRow(), 0);
        q->field(QStringLiteral("FEE")).setCurrency(true);
        // The hook gets a Field and no row number, so the model has to make the field read the row
        // being drawn. Row 1 is asked for while the dataset stands on row 0, and the dataset must
        // not move for it.
        q->field(QStringLiteral("NAME")).onGetText = [](const Field& f) { return f.asString().toUpper(); };
        QCOMPARE(model.index(1, fee).data().toString(), QStringLiteral("£10.00"));
        QCOMPARE(model.index(1, name).data().toString(), QStringLiteral("BOB"));
        QCOMPARE(q->currentRow(), 0);

        // A formatter is given the raw value and wins over the currency setting: 1234.5 becomes
        // "1234.5 each" and not an amount in pounds.
        model.setFormatter(QStringLiteral("FEE"),
                           [](const QVariant& v) { return v.toString() + QStringLiteral(" each"); });
        QCOMPARE(model.index(0, fee).data().toString(), QStringLiteral("1234.5 each"));
    }

    void modelFollowsEditing()
    {
        for (int id = 1; id <= 3; ++id)
            addPerson(id, QStringLiteral("p%1").arg(id));
        auto q = people();
        DatasetModel model(q.get());
        q->open();
        // Counting the records fetches the rest of them, which the tester created next relies on.
        q->recordCount();
        // The tester fetches more itself, inside the model's own signals: it
        // joins once everything is fetched.
        QAbstractItemModelTester tester(&model);
        const int name = model.columnOf(QStringLiteral("NAME"));
        auto names = [&] {
            QStringList shown;
            for (int row = 0; row < model.rowCount(); ++row)
                shown << model.index(row, name).data().toString();
            return shown;
        };
        QCoreApplication::processEvents();
        QCOMPARE(names(), (QStringList{"p1", "p2", "p3"}));

        // The dataset moves to p2, and insert() puts the blank row before it, at index 1. The
        // model must show the row and its typed name before anything is posted.
        q->next();
        q->insert();
        q->field(QStringLiteral("NAME")).setValue(QStringLiteral("new"));
        QCOMPARE(names(), (QStringList{"p1", "new", "p2", "p3"}));
        QVERIFY(q->post());
        q->first();
        // A cancelled edit gives the old name back in place; "first" must not stay visible.
        q->edit();
        q->field(QStringLiteral("NAME")).setValue(QStringLiteral("first"));
        q->cancel();
        QCOMPARE(names(), (QStringList{"p1", "new", "p2", "p3"}));
        q->locate(QStringLiteral("NAME"), {QStringLiteral("p2")});
        QVERIFY(q->remove());
        QCOMPARE(names(), (QStringList{"p1", "new", "p3"}));
        // The blank row added at the end goes again with cancel(), and the model must drop it too.
        q->append();
        q->cancel();
        QCOMPARE(names(), (QStringList{"p1", "new", "p3"}));
    }

    void pickingARowMovesTheDataset_data()
    {
        // "expected" is the name on the dataset's current row after the view was asked to go to
        // row 2.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected");
        QTest::newRow("browsing") << "browse" << "p3";
        QTest::newRow("an untouched new row goes away") << "insert" << "p2";
        QTest::newRow("a refused post keeps the row") << "refused edit" << "changed";
    }
    void pickingARowMovesTheDataset()
    {
        QFETCH(QString, before);
        QFETCH(QString, expected);
        for (int id = 1; id <= 3; ++id)
            addPerson(id, QStringLiteral("p%1").arg(id));
        auto q = people();
        // Refuses each post. Browsing never posts, and an untouched new row is thrown away without
        // one, so this stops the changed row alone.
        q->beforePost = [](Query&) { throw Abort(); };
        DatasetModel model(q.get());
        QTableView view;
        linkView(view, model);
        q->open();
        // Rows that are not fetched cannot be picked, so the test makes sure that all three are
        // there.
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(view.currentIndex().row(), 0);
        q->next();
        QCOMPARE(view.currentIndex().row(), 1);
        QVERIFY(view.selectionModel()->isRowSelected(1, {}));

        if (before == QLatin1String("insert")) {
            q->insert();  // a blank row at 1; "p2" is shown on row 2
        } else if (before == QLatin1String("refused edit")) {
            q->edit();
            q->field(QStringLiteral("NAME")).setValue(QStringLiteral("changed"));
        }
        // With a blank row at 1 the rows are p1, blank, p2, p3, so row 2 is p2; once the blank is
        // dropped p2 moves up to row 1. After a refused post the view has to go back to the row
        // the dataset stayed on. The checks therefore compare the view with currentRow() and not
        // with 2.
        view.setCurrentIndex(model.index(2, 0));
        QCoreApplication::processEvents();
        QCOMPARE(q->field(QStringLiteral("NAME")).asString(), expected);
        QCOMPARE(view.currentIndex().row(), q->currentRow());
        QVERIFY(view.selectionModel()->isRowSelected(q->currentRow(), {}));
    }

    // Editors hold as many characters as the column, counted as the database
    // counts them: a character outside the basic plane is one, never cut in half.
    void lineEditTakesTheColumnWidth_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("characters");  // 0: no limit
        QTest::newRow("varchar(25)") << "NAME" << 25;
        QTest::newRow("varchar(10)") << "title" << 10;
        QTest::newRow("number") << "FEE" << 0;
    }
    void lineEditTakesTheColumnWidth()
    {
        QFETCH(QString, field);
        QFETCH(int, characters);
        auto q = people();
        QLineEdit edit;
        bindField(q.get(), field, &edit);
        // The width is a property of the column and is known once the dataset is open; until then
        // the editor is disabled.
        QVERIFY(!edit.isEnabled());
        q->open();
        QVERIFY(edit.isEnabled());
        if (characters == 0) {
            QCOMPARE(edit.maxLength(), QLineEdit().maxLength());
            return;
        }
        // Each of the repeated characters takes two UTF-16 units, and the leading "a" shifts them
        // by one. A limit of 10 units would keep the "a" and four characters and cut the fifth in
        // half; a limit of 10 characters keeps nine of them whole.
        const QString pasted = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600\U00020BB7").repeated(characters);
        edit.insert(pasted);
        QCOMPARE(ui::characterCount(edit.text()), characters);
        QCOMPARE(edit.text(), ui::leftCharacters(pasted, characters));
    }

    // A stored name of characters outside the basic plane shows whole and
    // goes back to the database unchanged.
    void namesBeyondTheBasicPlaneRoundTrip()
    {
        // 25 characters fill the varchar(25) column exactly but take 50 units in a QString, so a
        // limit counted in units would already cut the loaded name.
        const QString name = QString::fromUcs4(U"\U00020BB7").repeated(25);
        addPerson(1, name);
        auto q = people();
        QLineEdit edit;
        bindField(q.get(), QStringLiteral("NAME"), &edit);
        q->open();
        QCOMPARE(edit.text(), name);
        edit.selectAll();
        // This is one character too many, 26 for a width of 25, so the last one is dropped. In the
        // expected value chopped(2) takes off its two units.
        edit.insert(QStringLiteral("\u00E9") + name);
        QVERIFY(q->post());
        scratch->transaction().commit();
        QCOMPARE(stored(1, QStringLiteral("NAME")).toString(), QStringLiteral("\u00E9") + name.chopped(2));
    }

    void typingAutoEditsAndPostWrites_data()
    {
        QTest::addColumn<bool>("emptyDataset");
        QTest::newRow("on a row") << false;
        QTest::newRow("on an empty dataset") << true;
    }
    void typingAutoEditsAndPostWrites()
    {
        QFETCH(bool, emptyDataset);
        if (!emptyDataset) {
            addPerson(1, QStringLiteral("Ann"));
            addPerson(2, QStringLiteral("Bob"));
        }
        auto q = people();
        QLineEdit name;
        QLineEdit title;
        bindField(q.get(), QStringLiteral("NAME"), &name);
        bindField(q.get(), QStringLiteral("TITLE"), &title);
        q->open();
        // The first key has to put the dataset into an editing state by itself: Edit on a row,
        // Insert where there is none. The keys after it must not reload the editor and lose what
        // was typed.
        typeInto(name, QStringLiteral("Zed"));
        QCOMPARE(q->state(), emptyDataset ? DatasetState::Insert : DatasetState::Edit);
        QCOMPARE(name.text(), QStringLiteral("Zed"));
        QCOMPARE(q->field(QStringLiteral("NAME")).asString(), QStringLiteral("Zed"));
        // Typing into a second editor changes the same record, and the first editor keeps its
        // text.
        typeInto(title, QStringLiteral("Dr"));
        QCOMPARE(name.text(), QStringLiteral("Zed"));
        QVERIFY(q->post());
        // On an empty dataset the ID comes from the generator, so it is read from the row and not
        // assumed to be 1.
        const int id = int(q->field(QStringLiteral("ID")).asInteger());
        QCOMPARE(stored(id, QStringLiteral("NAME")).toString(), QStringLiteral("Zed"));
        QCOMPARE(stored(id, QStringLiteral("TITLE")).toString(), QStringLiteral("Dr"));

        if (!emptyDataset) {
            q->next();
            QCOMPARE(name.text(), QStringLiteral("Bob"));
            QCOMPARE(title.text(), QString());
        }
        // Closing clears the editors and disables them, so no text of the last row stays behind.
        q->close();
        QCOMPARE(name.text(), QString());
        QVERIFY(!name.isEnabled());
    }

    void checkBoxStoresOneOrZero_data()
    {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("ticking") << QVariant(QStringLiteral("0")) << false << "1";
        QTest::newRow("unticking") << QVariant(QStringLiteral("1")) << true << "0";
        // A null shows as unticked, and one press turns it into "1"; it does not pass through "0"
        // or a third state.
        QTest::newRow("ticking null") << QVariant() << false << "1";
    }
    void checkBoxStoresOneOrZero()
    {
        QFETCH(QVariant, before);
        QFETCH(bool, shown);
        QFETCH(QString, after);
        addPerson(1, QStringLiteral("Ann"), before);
        auto q = people();
        QCheckBox box;
        bindField(q.get(), QStringLiteral("ACTIVE"), &box);
        q->open();
        QCOMPARE(box.isChecked(), shown);
        // The space bar toggles the box as a user would, and that alone must start the edit.
        QTest::keyClick(&box, Qt::Key_Space);
        QCOMPARE(q->state(), DatasetState::Edit);
        QVERIFY(q->post());
        QCOMPARE(stored(1, QStringLiteral("ACTIVE")).toString(), after);
    }

    void comboStoresTheShownText()
    {
        addPerson(1, QStringLiteral("Ann"));
        scratch->exec(QStringLiteral("update PEOPLE set TITLE = 'Mrs'"));
        auto q = people();
        QComboBox choose;
        choose.addItems({QStringLiteral("Mr"), QStringLiteral("Mrs"), QStringLiteral("Ms")});
        bindField(q.get(), QStringLiteral("TITLE"), &choose);
        QComboBox type;
        type.setEditable(true);
        bindField(q.get(), QStringLiteral("NAME"), &type);
        q->open();
        QCOMPARE(choose.currentText(), QStringLiteral("Mrs"));
        // The width holds for an editable combo box through its line edit: 30 characters are cut
        // to 25.
        type.lineEdit()->insert(QString(30, QLatin1Char('x')));
        QCOMPARE(type.lineEdit()->text().size(), 25);  // the column's width
        type.lineEdit()->clear();
        // The Down key moves the fixed list from Mrs to the next item, Ms.
        QTest::keyClick(&choose, Qt::Key_Down);
        typeInto(*type.lineEdit(), QStringLiteral("Typed"));
        // On Return an editable QComboBox adds the typed text to its list by default, so the
        // binding has to turn that off.
        QTest::keyClick(type.lineEdit(), Qt::Key_Return);
        QCOMPARE(type.count(), 0);  // typing stores a value, not a new item
        QVERIFY(q->post());
        QCOMPARE(stored(1, QStringLiteral("TITLE")).toString(), QStringLiteral("Ms"));
        QCOMPARE(stored(1, QStringLiteral("NAME")).toString(), QStringLiteral("Typed"));
    }

    void dateEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("field");  // what the field holds afterwards
        QTest::addColumn<QString>("shown");   // what the editor shows once left
        // The date the row starts with. Input that makes no full date must bring it back, in the
        // editor and in the field.
        const QVariant born(QDate(1961, 2, 28));
        QTest::newRow("cleared") << "" << QVariant() << "";
        // 3 November, not 11 March: the day comes first.
        QTest::newRow("typed in full") << "03/11/2024" << QVariant(QDate(2024, 11, 3)) << "03/11/2024";
        QTest::newRow("one-digit day and month") << "3/1/2024" << QVariant(QDate(2024, 1, 3)) << "03/01/2024";
        // Digits typed on fill the day, the month and the year in turn.
        QTest::newRow("digits only") << "14031980" << QVariant(QDate(1980, 3, 14)) << "14/03/1980";
        QTest::newRow("digits and one separator") << "1403/1980" << QVariant(QDate(1980, 3, 14)) << "14/03/1980";
        QTest::newRow("one-digit day, then digits") << "3/011980" << QVariant(QDate(1980, 1, 3)) << "03/01/1980";
        // Eight digits fill the date, two for the day, two for the month and four for the year, so
        // a ninth has no place to go.
        QTest::newRow("a ninth digit is refused") << "140319801" << QVariant(QDate(1980, 3, 14)) << "14/03/1980";
        QTest::newRow("two-digit year") << "3/1/24" << born << "28/02/1961";
        QTest::newRow("no such day") << "31/02/2024" << born << "28/02/1961";
        QTest::newRow("letters refused") << "abc" << born << "28/02/1961";
    }
    void dateEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, field);
        QFETCH(QString, shown);
        addPerson(1, QStringLiteral("Ann"), {}, QDate(1961, 2, 28));
        auto q = people();
        DateEdit edit;
        bindField(q.get(), QStringLiteral("BORN"), &edit);
        q->open();
        QCOMPARE(edit.text(), QStringLiteral("28/02/1961"));
        typeInto(edit, typed);
        // Leaving is when the text is put into its full form, so "3/1/2024" becomes "03/01/2024",
        // and when an unusable one gives way to the old date.
        leave(edit);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(q->field(QStringLiteral("BORN")).value(), field);
        // The post must succeed for refused input as well, and the database then still holds the
        // old date.
        QVERIFY(q->post());
        QCOMPARE(stored(1, QStringLiteral("BORN")), field);
    }

    void loadingNeverStartsAnEdit()
    {
        addPerson(1, QStringLiteral("Ann"), QStringLiteral("1"), QDate(2000, 1, 1));
        addPerson(2, QStringLiteral("Bob"));
        // There is no where clause, so both rows get the note. The line break checks that a text
        // of several lines comes through whole.
        scratch->exec(QStringLiteral("update PEOPLE set NOTES = 'line one' || ascii_char(10) || 'line two'"));
        auto q = people();
        QLineEdit name;
        QCheckBox active;
        DateEdit born;
        QPlainTextEdit notes;
        bindField(q.get(), QStringLiteral("NAME"), &name);
        bindField(q.get(), QStringLiteral("ACTIVE"), &active);
        bindField(q.get(), QStringLiteral("BORN"), &born);
        bindField(q.get(), QStringLiteral("NOTES"), &notes);
        q->open();
        // Moving there and back loads the editors with two different rows. Filling a widget makes
        // it signal a change just as typing does, and the binding must not take that for the
        // user's.
        q->next();
        q->first();
        QCOMPARE(q->state(), DatasetState::Browse);
        QCOMPARE(notes.toPlainText(), QStringLiteral("line one\nline two"));

        QTest::keyClicks(&notes, QStringLiteral("!"));
        QCOMPARE(q->state(), DatasetState::Edit);
        // The test looks for the typed character anywhere in the note, so it does not depend on
        // where the cursor stands after loading.
        QVERIFY(q->field(QStringLiteral("NOTES")).asString().contains(QLatin1Char('!')));
        q->cancel();
        QCOMPARE(notes.toPlainText(), QStringLiteral("line one\nline two"));
    }

    // The editor shows the row once as the dataset opens; a hook that moves
    // on as it opens, and a move after it, are still shown.
    void editorShowsTheRowTheOpenEndsOn_data()
    {
        QTest::addColumn<bool>("hookMovesToLast");
        QTest::newRow("opened on the first row") << false;
        QTest::newRow("moved to the last row as it opens") << true;
    }
    void editorShowsTheRowTheOpenEndsOn()
    {
        QFETCH(bool, hookMovesToLast);
        addPerson(1, QStringLiteral("Ann"));
        addPerson(2, QStringLiteral("Bob"));
        auto q = people();
        // The hook moves the dataset while open() is still running, so the editor must end on Bob
        // and not on the row the open began with.
        if (hookMovesToLast)
            q->afterOpen = [](Query& opened) { opened.last(); };
        QLineEdit name;
        bindField(q.get(), QStringLiteral("NAME"), &name);
        q->open();
        QCOMPARE(name.text(), hookMovesToLast ? QStringLiteral("Bob") : QStringLiteral("Ann"));
        hookMovesToLast ? q->first() : q->next();
        QCOMPARE(name.text(), hookMovesToLast ? QStringLiteral("Ann") : QStringLiteral("Bob"));
        // Without the hook both data rows open on ID 1, so the same check serves both. The name
        // was changed in the database meanwhile: the editor must read it again although the row
        // has the same place and key.
        q->afterOpen = nullptr;
        scratch->exec(QStringLiteral("update PEOPLE set NAME = 'Cy' where ID = 1"));
        q->close();
        q->open();
        QCOMPARE(name.text(), QStringLiteral("Cy"));
    }

    // Binding to a null dataset is allowed and leaves the editor disabled, so a form can be built
    // before its dataset exists.
    void editorBoundToNoDatasetStaysDisabled()
    {
        QLineEdit edit;
        bindField(nullptr, QStringLiteral("NAME"), &edit);
        QVERIFY(!edit.isEnabled());
    }

    void readOnlyEditorsDoNotEdit()
    {
        addPerson(1, QStringLiteral("Ann"), QStringLiteral("0"));
        auto q = people();
        QLineEdit name;
        QCheckBox active;
        // The read-only mark is set on the binding that bindField() returns, not on the widget.
        // QCheckBox has no read-only state of its own, so the binding has to keep the space bar
        // from ticking it.
        bindField(q.get(), QStringLiteral("NAME"), &name)->setReadOnly(true);
        bindField(q.get(), QStringLiteral("ACTIVE"), &active)->setReadOnly(true);
        q->open();
        QTest::keyClicks(&name, QStringLiteral("x"));
        QTest::keyClick(&active, Qt::Key_Space);
        QCOMPARE(q->state(), DatasetState::Browse);
        QCOMPARE(name.text(), QStringLiteral("Ann"));
        QVERIFY(!active.isChecked());
    }

    // Text the field cannot hold is told on leaving, and the field keeps the
    // value it had before the typing: "4x.5" never leaves the 4 its first
    // key wrote.
    void textTheFieldCannotHoldIsReportedOnLeaving_data()
    {
        QTest::addColumn<QString>("typed");
        // A minus sign alone can still become a number, while "4x.5" begins as one and then stops
        // being one. Neither may be interrupted by a box before the user is done.
        QTest::newRow("half typed") << "-";
        QTest::newRow("valid start, then letters") << "4x.5";
    }
    void textTheFieldCannotHoldIsReportedOnLeaving()
    {
        QFETCH(QString, typed);
        addPerson(1, QStringLiteral("Ann"));
        scratch->exec(QStringLiteral("update PEOPLE set FEE = 12.5"));
        auto q = people();
        QLineEdit fee;
        bindField(q.get(), QStringLiteral("FEE"), &fee);
        q->open();
        kxtest::ScriptedDialogs dialogs;
        typeInto(fee, typed);  // no box while typing
        QCOMPARE(fee.text(), typed);
        // The box is announced after the typing and before leave(), so one that came up during the
        // typing would not have been expected. The message quotes the text as typed.
        dialogs.expect(ui::BoxKind::Error, QStringLiteral("'%1' is not a valid floating point value").arg(typed));
        leave(fee);
        QCOMPARE(fee.text(), QStringLiteral("12.5"));
        QCOMPARE(q->field(QStringLiteral("FEE")).asFloat(), 12.5);
    }

    void navigatorEnabledStates_data()
    {
        // The names are in the order enabledButtons() gives them.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("closed") << "closed" << QStringList{};
        QTest::newRow("first row") << "first" << QStringList{"Next", "Last", "Insert", "Delete", "Edit", "Refresh"};
        QTest::newRow("last row") << "last" << QStringList{"First", "Prior", "Insert", "Delete", "Edit", "Refresh"};
        // While a row is edited, moving and deleting stay possible; Edit and Refresh go, and Post
        // and Cancel come.
        QTest::newRow("editing the first row")
            << "editing" << QStringList{"Next", "Last", "Insert", "Delete", "Post", "Cancel"};
        // Without a row there is nothing to delete or move to, but Edit stays enabled along with
        // Insert.
        QTest::newRow("empty") << "empty" << QStringList{"Insert", "Edit", "Refresh"};
        QTest::newRow("read-only") << "read-only" << QStringList{"Next", "Last", "Refresh"};
    }
    void navigatorEnabledStates()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, enabled);
        if (situation != QLatin1String("empty")) {
            addPerson(1, QStringLiteral("Ann"));
            addPerson(2, QStringLiteral("Bob"));
        }
        auto q = people();
        // Without its three statements the dataset cannot write, and the buttons for changing data
        // have to be disabled.
        if (situation == QLatin1String("read-only")) {
            q->setModifySQL({});
            q->setInsertSQL({});
            q->setDeleteSQL({});
        }
        Navigator navigator;
        navigator.setDataset(q.get());
        if (situation != QLatin1String("closed"))
            q->open();
        // The button is clicked instead of calling the dataset, so the navigator's own action is
        // tested too. click() does nothing on a disabled button.
        if (situation == QLatin1String("last"))
            navigator.button(NavigatorButton::Last)->click();
        if (situation == QLatin1String("editing"))
            navigator.button(NavigatorButton::Edit)->click();
        QCOMPARE(enabledButtons(navigator), enabled);
    }

    void navigatorSubsetOfButtons()
    {
        Navigator navigator;
        navigator.setVisibleButtons({NavigatorButton::Prior, NavigatorButton::Next});
        // isHidden() is asked because the navigator itself is never shown: isVisible() would be
        // false for the chosen buttons as well.
        QVERIFY(!navigator.button(NavigatorButton::Prior)->isHidden());
        QVERIFY(!navigator.button(NavigatorButton::Next)->isHidden());
        QVERIFY(navigator.button(NavigatorButton::Delete)->isHidden());
        QVERIFY(navigator.button(NavigatorButton::First)->isHidden());
    }

    void navigatorBeforeAction_data()
    {
        QTest::addColumn<NavigatorButton>("button");
        QTest::addColumn<bool>("abort");
        // What the database holds for ID 1 afterwards; "(no row)" is what stored() gives once the
        // row is deleted.
        QTest::addColumn<QString>("storedName");
        QTest::newRow("post aborted") << NavigatorButton::Post << true << "Ann";
        QTest::newRow("post") << NavigatorButton::Post << false << "Changed";
        QTest::newRow("delete aborted") << NavigatorButton::Delete << true << "Ann";
        QTest::newRow("delete") << NavigatorButton::Delete << false << "(no row)";
    }
    void navigatorBeforeAction()
    {
        QFETCH(NavigatorButton, button);
        QFETCH(bool, abort);
        QFETCH(QString, storedName);
        addPerson(1, QStringLiteral("Ann"));
        auto q = people();
        Navigator navigator;
        navigator.setDataset(q.get());
        QList<NavigatorButton> asked, clicked;
        // The hook runs before the action and can stop it by throwing Abort. The action is then
        // not carried out, and afterClick is not called.
        navigator.beforeAction = [&](Navigator&, NavigatorButton which) {
            asked << which;
            if (abort)
                throw Abort();
        };
        navigator.afterClick = [&](Navigator&, NavigatorButton which) { clicked << which; };
        q->open();
        // Post is disabled while nothing is edited, and a click on it would do nothing, so the row
        // is changed first.
        if (button == NavigatorButton::Post) {
            q->edit();
            q->field(QStringLiteral("NAME")).setValue(QStringLiteral("Changed"));
        }
        navigator.button(button)->click();
        QCOMPARE(asked, QList<NavigatorButton>{button});
        // An aborted click was asked about but never reported as done; otherwise both lists hold
        // the one button.
        QCOMPARE(clicked, abort ? QList<NavigatorButton>{} : QList<NavigatorButton>{button});
        QCOMPARE(stored(1, QStringLiteral("NAME")).toString(), storedName);
    }

    void navigatorShowsDatabaseErrors()
    {
        addPerson(1, QStringLiteral("Ann"));
        auto q = people();
        // Without the hook the new row gets no key of its own, and the test gives it the ID that
        // Ann already has.
        q->onNewRecord = nullptr;
        Navigator navigator;
        navigator.setDataset(q.get());
        q->open();
        navigator.button(NavigatorButton::Insert)->click();
        q->field(QStringLiteral("ID")).setValue(1);
        kxtest::ScriptedDialogs dialogs;
        // The box comes up during the click, so it has to be expected beforehand. The start of the
        // message is compared, since the database adds details after it.
        dialogs.expect(ui::BoxKind::Error, kxtest::TextMatch::startsWith("violation of PRIMARY or UNIQUE KEY"));
        navigator.button(NavigatorButton::Post)->click();
        // The refused row must stay in Insert with Post enabled, so that the user can correct the
        // ID and try again.
        QCOMPARE(q->state(), DatasetState::Insert);
        QVERIFY(navigator.button(NavigatorButton::Post)->isEnabled());
    }
};

// Widgets need a QApplication, which this macro creates when QtWidgets is used. The .moc include
// belongs to the Q_OBJECT class defined above in this .cpp file.
QTEST_MAIN(TestDbWidgets)
#include "tst_dbwidgets.moc"
