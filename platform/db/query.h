#pragma once

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/hook.h"
#include "platform/money.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Firebird {
class IResultSet;
}

namespace db {

class Query;
class Transaction;

namespace detail {
class RowCache;
class Statement;
class Updater;
}

enum class FieldType { Unknown, String, Integer, Float, Date, Time, DateTime, Memo, Blob, Boolean };

// One column of a dataset, read and written on the current row.
class Field {
public:
    const QString& name() const { return name_; }
    FieldType type() const { return type_; }
    // Characters a text column holds (0 for other types); from the database's metadata.
    int size() const { return size_; }
    bool required() const { return required_; }
    bool isCalculated() const { return calculated_; }
    const QString& origin() const { return origin_; }  // "TABLE.COLUMN" when known

    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    bool isNull() const;
    QVariant value() const;
    QVariant oldValue() const;  // the value before the current edit
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    bool asBoolean() const;
    // An amount, exactly as stored for a NUMERIC column (whatever its size),
    // rounded to 1/10000 for a double one; 0 for null.
    Money asMoney() const;

    // Needs the dataset in edit or insert state (or a calculation for a
    // calculated field). An empty text sets a non-text field to null.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

    // The text shown for the value (onGetText, else money for a currency
    // field, else asString()) and the text typed into it (onSetText, else setValue).
    QString displayText() const;
    void setText(const QString& text);
    std::function<QString(const Field&)> onGetText;
    std::function<void(Field&, const QString&)> onSetText;
    bool currency() const { return currency_; }
    void setCurrency(bool currency) { currency_ = currency; }
    // Text typed into the field is an amount of money with at most
    // `decimals` places (see Money::parse), and other text is refused with
    // Money::parseError()'s reason; 0, the default: any number.
    void setAmountDecimals(int decimals) { amountDecimals_ = decimals; }
    int amountDecimals() const { return amountDecimals_; }

    bool isLookup() const { return lookup_ != nullptr; }

    Query& dataset() const { return *dataset_; }
    int index() const { return index_; }

    // Converts a value to what this field stores (QVariant() for null).
    QVariant coerce(const QVariant& value) const;

private:
    friend class Query;
    struct Lookup {
        QString keyField;
        QPointer<Query> source;
        QString sourceKeyField;
        QString resultField;
    };
    QVariant lookedUp() const;

    Query* dataset_ = nullptr;
    std::shared_ptr<Lookup> lookup_;
    bool currency_ = false;
    int amountDecimals_ = 0;
    int index_ = 0;
    QString name_;
    QString origin_;
    FieldType type_ = FieldType::Unknown;
    int size_ = 0;
    bool required_ = false;
    bool calculated_ = false;
    QString displayLabel_;
    bool visible_ = true;
    bool caseless_ = false;  // text the database sorts without regard to case
};

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

// One row of a dataset read where it is, without moving the dataset to it:
// no scroll hooks run and grids showing the dataset stay where they are.
// Values are those the fields give on the row: lookups, calculated fields
// and display texts too. Valid while the dataset keeps the row.
class RowRef {
public:
    RowRef(const Query& dataset, int row) : dataset_(&dataset), row_(row) {}
    int index() const { return row_; }
    // Throws db::Error for a field the dataset does not have.
    QVariant value(const QString& fieldName) const;
    QString displayText(const QString& fieldName) const;
    bool isNull(const QString& fieldName) const { return value(fieldName).isNull(); }

private:
    const Query* dataset_;
    int row_;
};

// A dataset over one SQL statement with named parameters (":NAME"), fetched
// on demand, editable through insert/modify/delete/refresh statements whose
// parameters name the row's fields (":X" the new value, ":OLD_X" the value
// before the edit). Unbound, it uses the connection's default transaction;
// opening starts the transaction when it is not active.
//
// A façade over three jobs: the row cache (rows fetched so far, sorting,
// an index by key for lookups, kept and selected rows), the updater (the
// edit statements, written column by column with their old values checked)
// and, in forward-only mode, a cursor that holds one row at a time.
class Query : public QObject, public db::TransactionUser {
    Q_OBJECT

public:
    explicit Query(Connection& connection, Transaction* transaction = nullptr, QObject* parent = nullptr);
    ~Query() override;

    Connection& connection() const { return connection_; }
    // Throws db::Error when the dataset has none: it was given none and the
    // connection has no default one, or its transaction was destroyed.
    Transaction& transaction() const;
    void setTransaction(Transaction* transaction);

    // Closes the dataset. Setting the text it has already keeps the
    // prepared statement and the fields with their labels and formats.
    void setSQL(const QString& sql);
    const QString& sql() const { return sql_; }
    // Off: the text is sent as it stands, for statements whose colons are
    // not parameters (procedure bodies).
    void setParamCheck(bool check);

    // Every parameter must be given a value before the statement runs (a
    // null QVariant for null): one never set is an error, not a null.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList paramNames() const;  // distinct, in order of first use
    void clearParams();

    void setInsertSQL(const QString& sql);
    void setModifySQL(const QString& sql);
    void setDeleteSQL(const QString& sql);
    void setRefreshSQL(const QString& sql);
    // The dataset edits rows of one table by their key column: an edit
    // writes only the columns it changed (of `modifyColumns`), each checked
    // against its value as read, so that a row another station changed
    // meanwhile is refused ("The record was changed or deleted by another
    // user") instead of overwritten. The insert statement should return the
    // key (updateSqlFor() does). Set by applyUpdateSql().
    void setUpdateTable(const QString& table, const QString& keyColumn, const QStringList& modifyColumns);

    // Fields computed by onCalcFields for every row; declared before open.
    void addCalculatedField(const QString& name, FieldType type, int size = 0);
    // A field showing `resultField` of the row of `source` whose
    // `sourceKeyField` equals this dataset's `keyField` (empty while `source`
    // is closed); found through an index of `source` by that key. Declared
    // before open.
    void addLookupField(const QString& name, const QString& keyField, Query& source,
                        const QString& sourceKeyField, const QString& resultField,
                        FieldType type = FieldType::String, int size = 0);

    // Forward-only reading, for runs, reports, exports and copies over many
    // rows: the dataset holds the current row alone, next() reads the next
    // one in its place, and blobs are read each time they are asked for,
    // never kept. first() is the first row only before next() has left it;
    // prior(), last(), locate(), recordCount() and editing throw. Not for
    // grids. Set while closed.
    void setForwardOnly(bool forwardOnly);
    bool isForwardOnly() const { return forwardOnly_; }

    void open();
    void close();
    // Closes and opens again as one step (new parameter values, a refresh).
    // Views and editors keep showing the old rows until the new ones are in
    // and then show those in their place, instead of emptying and filling
    // again. Close hooks may leave for the open what it undoes (disabling
    // commands the open enables): when the dataset does not open, `closed`
    // and the afterClose hook come once more, outside the reopen.
    void reopen();
    // True from the start of a reopen's close until its open has run.
    bool isReopening() const { return reopening_; }
    bool isOpen() const { return state_ != DatasetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Prepares the statement without running it: a statement the database
    // cannot take fails here, before any row is given to it.
    void prepare();
    // Runs a statement that returns no rows (or one row, as from EXECUTE
    // PROCEDURE or RETURNING, whose values the fields then hold).
    void execSQL();
    qint64 rowsAffected() const { return rowsAffected_; }

    DatasetState state() const { return state_; }
    bool modified() const { return modified_; }

    // Navigation. first() sets bof(), next() past the last row sets eof().
    void first();
    void next();
    void prior();
    void last();
    void moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty();
    int currentRow() const { return current_; }  // 0-based; -1 when empty
    void setCurrentRow(int row);
    // Every row (fetches the rest of the result).
    int recordCount();

    bool locate(const QString& fieldNames, const QVariantList& values, int options = 0);
    QVariant lookup(const QString& fieldNames, const QVariantList& values, const QString& resultField);

    // Fields, found by name without regard to case.
    Field& field(const QString& name);
    const Field& field(const QString& name) const;
    Field* findField(const QString& name) const;
    Field& fieldAt(int index) const { return *fields_.at(size_t(index)); }
    int fieldCount() const { return int(fields_.size()); }
    QStringList fieldNames() const;

    // Editing.
    void edit();
    void append();
    void insert();
    // false when a beforePost hook aborted; throws Error when the database refuses.
    bool post();
    void cancel();
    // false when a beforeDelete hook aborted.
    bool remove();
    // Re-reads the current row (refresh statement) or the whole result.
    void refresh();
    // Posts a pending edit, or drops an unmodified insert.
    void checkBrowseMode();
    bool canModify() const;

    // Rows in the order of one field. A field of the database is sorted by
    // the database: the dataset opens again with its statement ordered by
    // that column (text without regard to case), reads only the rows it is
    // asked for, and keeps the current row by its key (setKeepRowKey) when
    // the row is among the first rows of the new order (sortKeepRowReach);
    // further down it starts on its first row, as finding the row would read
    // what sorting in the database saves. Calculated and lookup fields exist
    // only here: for them the rest of the result is fetched and sorted in
    // place, the current row staying on its record. Every later open sorts
    // the same way. Nulls sort lowest; equal values come in the database's
    // order. An empty name gives the statement's own order from the next open.
    void setSortOrder(const QString& fieldName, Qt::SortOrder order = Qt::AscendingOrder);
    const QString& sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    static constexpr int sortKeepRowReach = 2000;

    // For grids: the rows fetched so far, read without moving.
    int fetchedCount() const;
    bool canFetchMore() const { return cursor_ != nullptr; }
    int fetchMore(int count);
    // A field's value on a row, read without moving: lookups and calculated
    // fields too.
    QVariant valueAt(int row, int column) const;
    // What field `column` shows on `row` (its displayText()), read without moving.
    QString displayTextAt(int row, int column) const;

    // Reading without moving the screen: a row by its number (fetching up to
    // it), and every row from the first (fetching as it goes) until `visit`
    // answers false. The current row, views and scroll hooks stay as they are.
    RowRef rowAt(int row);
    void forEachRow(const std::function<bool(const RowRef& row)>& visit);

    // Keeping the current row by key across close and open. With a key
    // field set, the dataset notes the key of its current row as it closes
    // (close(), reopen(), the commit or rollback of its transaction, after
    // the beforeClose hook) and of each row it posts; its next open makes the
    // row with that key current before the afterOpen hook runs, so the hooks
    // and views see that row at once. A row no longer there leaves the
    // dataset on its first row (its last with KeptRowGone::Last).
    // setKeptKey() names the row the next open goes to (a row another window
    // added; a null key: none, the first or last row).
    enum class KeptRowGone { First, Last };
    void setKeepRowKey(const QString& keyField, KeptRowGone whenGone = KeptRowGone::First);
    const QString& keepRowKey() const { return keepRowKey_; }
    QVariant keptKey() const { return keptKey_; }
    void setKeptKey(const QVariant& key) { keptKey_ = key; }
    // Whether the last open found the row it kept.
    bool keptRowFound() const { return keptRowFound_; }

    // True while the dataset holds an edit or a new row that the user
    // changed and that is not posted yet (an untouched new row is not).
    bool hasPendingEdits() const;

    // Hooks: see db::Hook. The dataset's owner sets them with `=`; other
    // windows chain theirs with add(). A before-hook may throw db::Abort to
    // stop the action.
    Hook<Query&> beforeOpen, afterOpen, beforeClose, afterClose;
    Hook<Query&> beforeInsert, afterInsert, onNewRecord;
    Hook<Query&> beforeEdit, afterEdit, beforePost, afterPost, afterCancel;
    Hook<Query&> beforeDelete, afterDelete;
    Hook<Query&> beforeScroll, afterScroll;
    Hook<Query&> onCalcFields;
    // Told of a refused post or delete; throwing db::Abort abandons the
    // action silently (post() or remove() then return false).
    Hook<Query&, const Error&> onPostError;
    Hook<Query&, const Error&> onDeleteError;

    // Internal to platform/db.
    void transactionGone(Transaction* transaction) override;

signals:
    void opened();
    void closed();
    void rowsFetched(int first, int last);
    void rowInserted(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void stateChanged(db::DatasetState state);
    // The same rows, sorted into another order.
    void rowsReordered();

private:
    class Client;
    friend class Field;
    friend class RowRef;
    friend qint64 copyRows(Query& source, Query& insert, const std::function<bool(qint64)>& progress);
    using Row = std::vector<QVariant>;

    void checkActive() const;
    void checkRandomAccess(const char* action) const;
    void insertRow(bool atEnd);
    detail::Statement& mainStatement();
    QString statementText() const;
    bool sortsInDatabase(const Field& field) const;
    void prepareFields();
    QString columnSignature() const;
    bool fetchOne();
    void fetchAll();
    void closeCursor();
    void abandonOpen();
    void sortRows();
    void calculate(Row& row);
    void scrollTo(int row, bool bof, bool eof);
    const Row* activeRow() const;
    QVariant resolved(const QVariant& value) const;
    QVariant valueOn(const Row& row, const Field& field) const;
    QVariant cellValue(int row, int column) const;
    QVariant paramValue(const QString& name) const;
    QVariant updateParam(const QString& name) const;
    void takeReturned(const std::vector<std::pair<QString, QVariant>>& values);
    // False when the refresh statement finds no row (true without one).
    bool refreshRow();
    void resetEdit();
    std::vector<int> fieldIndexes(const QString& fieldNames) const;
    bool rowMatches(const Row& row, const std::vector<int>& indexes, const QVariantList& values,
                    int options) const;
    int findRow(const std::vector<int>& indexes, const QVariantList& values, int options, int reach = -1);
    void runHook(const Hook<Query&>& hook);
    bool runBeforeHook(const Hook<Query&>& hook);
    // false when the hook abandoned the action.
    bool runErrorHook(const Hook<Query&, const Error&>& hook, const Error& error);
    void noteKeptRow();
    int keptRowOnOpen(int reach);

    struct CalculatedDef {
        QString name;
        FieldType type;
        int size;
        std::shared_ptr<Field::Lookup> lookup;
    };

    Connection& connection_;

    std::unique_ptr<Client> client_;
    QString sql_;
    bool paramCheck_ = true;
    QStringList paramOrder_;
    std::map<QString, QVariant> params_;
    std::unique_ptr<detail::Updater> updater_;
    std::unique_ptr<detail::Statement> statement_;
    QString statementSource_;  // the text statement_ was made from
    std::map<QString, std::unique_ptr<detail::Statement>> otherOrders_;  // by text
    std::vector<CalculatedDef> calculatedDefs_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::map<QString, int> fieldIndex_;
    int databaseFieldCount_ = 0;
    QString fieldsSignature_;
    quint64 fieldsPreparation_ = 0;  // the statement's preparation the fields were checked against

    Firebird::IResultSet* cursor_ = nullptr;
    Transaction* boundTo_ = nullptr;
    std::unique_ptr<detail::RowCache> rows_;
    Row oldRow_;
    std::vector<bool> changed_;  // the fields changed in this edit
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    DatasetState state_ = DatasetState::Inactive;
    bool modified_ = false;
    bool reopening_ = false;
    bool forwardOnly_ = false;
    bool movedOn_ = false;  // forward-only: next() has left the first row
    mutable const Row* calculating_ = nullptr;
    qint64 rowsAffected_ = 0;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString unsortable_;  // a sort field the statement could not be ordered by
    int keepReach_ = -1;  // how far an open looks for the kept row (-1: to the end)
    QString keepRowKey_;
    KeptRowGone keptRowGone_ = KeptRowGone::First;
    QVariant keptKey_;
    bool keptRowFound_ = false;
};

// Copies every row that `source` reads into the table that `insert` (an
// INSERT statement on any connection) writes: each of the insert's
// parameters takes the source field of its name. Blobs go across in
// segments and are never held whole; open `source` forward-only so that
// rows are not held either. `progress`, when given, hears the rows copied
// so far every thousand rows and at the end, and stops the copy by
// answering false. Opens `source` when it is closed. Gives the rows copied.
qint64 copyRows(Query& source, Query& insert, const std::function<bool(qint64 copied)>& progress = {});

}  // namespace db
