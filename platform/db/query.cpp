/*
 * Runs a statement through a cursor, keeps the rows read in a cache and lets callers move through,
 * edit, sort and search them. open prepares the statement, builds the fields from its columns and
 * fetches a first row; later moves and searches pull more rows through fetchOne. Fields read
 * whatever activeRow gives: the row in calculating_ when that is set, otherwise the current row.
 * An edit changes the cached row in place, with a copy in oldRow_, until post sends it through the
 * updater or cancel puts the copy back. Hooks stop an operation by throwing Abort.
 */
#include "platform/db/query.h"

#include "platform/db/rowcache.h"
#include "platform/db/sqlparams.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/db/updater.h"
#include "platform/ui/dates.h"
#include "platform/ui/money.h"

#include <QDebug>
#include <QLocale>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>

namespace db {

using detail::Statement;

namespace {

using ui::shortDateFormat;

// The ISO form comes first, so a text like 2024-03-04 means the same under each setting; the
// program's short format and then the locale's follow. The result is an invalid date when none
// fits, and callers must check it.
QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(t, shortDateFormat());
    if (!date.isValid())
        date = QLocale().toDate(t, QLocale::ShortFormat);
    return date;
}

QTime parseTime(const QString& text)
{
    const QString t = text.trimmed();
    QTime time = QTime::fromString(t, Qt::ISODateWithMs);
    // The second format takes a one-digit hour, such as 9:05, which the ISO form refuses.
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("h:mm"));
    return time;
}

QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // A text that is not ISO is split at its first space into a date and a time. Without a
        // space the time is midnight.
        const int space = t.indexOf(QLatin1Char(' '));
        const QDate date = parseDate(space < 0 ? t : t.left(space));
        const QTime time = space < 0 ? QTime(0, 0) : parseTime(t.mid(space + 1));
        if (date.isValid() && time.isValid())
            dt = QDateTime(date, time, Qt::UTC);
    }
    return dt;
}

// The plain form with a point is tried before the locale's. Where the locale writes a decimal
// comma, "1,5" fails the first try and gives 1.5 in the second.
bool parseDouble(const QString& text, double& out)
{
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    if (!ok)
        out = QLocale().toDouble(text.trimmed(), &ok);
    return ok;
}

bool isText(FieldType type) { return type == FieldType::String || type == FieldType::Memo; }

FieldType fieldTypeOf(const detail::Column& c)
{
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldType::String;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // An exact number arrives as an integer with a negative scale: 12.34 is 1234 with scale
        // -2. Such a column counts as Float, although its cells may keep the exact digits as a
        // ScaledInt.
        return c.scale < 0 ? FieldType::Float : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_BLOB:
        // Blob subtype 1 is the database's text blob.
        return c.subType == 1 ? FieldType::Memo : FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

}  // namespace

// ---------------------------------------------------------------- Field

bool Field::isNull() const { return value().isNull(); }

QVariant Field::value() const
{
    // A lookup field has no value in its own cell, so the row is not consulted for it.
    if (lookup_)
        return lookedUp();
    const auto* row = dataset_->activeRow();
    if (!row || size_t(index_) >= row->size())
        return {};
    return dataset_->resolved((*row)[size_t(index_)]);
}

// Takes the key from the row now active in this dataset and searches the source for it. The search
// may fetch more rows of the source but does not move its current row. A closed source or a
// missing key field gives null.
QVariant Field::lookedUp() const
{
    const Field* key = dataset_->findField(lookup_->keyField);
    if (!key || !lookup_->source || !lookup_->source->isOpen())
        return {};
    const QVariant keyValue = key->value();
    // rowMatches treats null as equal to null, so a null key would otherwise find a source row
    // whose key is null.
    if (keyValue.isNull())
        return {};
    return lookup_->source->lookup(lookup_->sourceKeyField, {keyValue}, lookup_->resultField);
}

QString Field::displayText() const
{
    // The hook decides the whole text, so the currency format does not apply when one is set.
    if (onGetText)
        return onGetText(*this);
    if (currency_ && !isNull())
        return ui::formatMoney(asFloat());
    return asString();
}

void Field::setText(const QString& text)
{
    // The hook replaces setValue: nothing is stored unless the hook stores it.
    if (onSetText)
        onSetText(*this, text);
    else
        setValue(text);
}

QVariant Field::oldValue() const
{
    // Only an edit has an old row worth reading; in the other states the value itself is the
    // answer.
    if (dataset_->state_ == DatasetState::Edit && size_t(index_) < dataset_->oldRow_.size())
        return dataset_->resolved(dataset_->oldRow_[size_t(index_)]);
    return value();
}

QString Field::asString() const
{
    // The cell is looked at before value(), because resolved() turns a ScaledInt into a double and
    // would lose digits of a long number.
    const Query::Row* row = lookup_ ? nullptr : dataset_->activeRow();
    if (row && size_t(index_) < row->size() && (*row)[size_t(index_)].typeId() == qMetaTypeId<detail::ScaledInt>())
        return (*row)[size_t(index_)].value<detail::ScaledInt>().toString();  // beyond a double's digits
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (type_) {
    case FieldType::Float:
        // Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    case FieldType::Date:
        return v.toDate().toString(shortDateFormat());
    case FieldType::Time:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.date().toString(shortDateFormat()) + QLatin1Char(' ') +
               dt.time().toString(QStringLiteral("hh:mm:ss"));
    }
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (type_ == FieldType::Float)
        return std::llround(v.toDouble());
    // Text that is no whole number gives 0 and raises no error.
    if (isText(type_))
        return v.toString().trimmed().toLongLong();
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    double d = 0.0;
    if (isText(type_))
        return parseDouble(v.toString(), d) ? d : 0.0;
    return v.toDouble();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    // The choice goes by the value held, not by type_, since a field of text or of date and time
    // can be asked for its date as well.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return parseDate(v.toString());
    return v.toDate();
}

QTime Field::asTime() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    if (v.typeId() == QMetaType::QString)
        return parseTime(v.toString());
    return v.toTime();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    // A date alone becomes midnight, in UTC like the values coerce stores, so that the two compare
    // alike.
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    if (v.typeId() == QMetaType::QString)
        return parseDateTime(v.toString());
    return v.toDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

Money Field::asMoney() const
{
    // An exact number goes from its scaled digits straight to money units, without a double in
    // between that could shift the last digit.
    const Query::Row* row = lookup_ ? nullptr : dataset_->activeRow();
    if (row && size_t(index_) < row->size()) {
        const QVariant& raw = (*row)[size_t(index_)];
        if (raw.typeId() == qMetaTypeId<detail::ScaledInt>())
            return Money::fromUnits(raw.value<detail::ScaledInt>().toUnits(4));
    }
    const QVariant v = value();
    // A whole number counts pounds, so it is multiplied up to units.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Money::fromUnits(v.toLongLong() * Money::UnitsPerPound);
    // Text that does not parse as an amount gives a zero-argument Money, not an error.
    return isText(type_) ? Money::parse(v.toString(), 4).value_or(Money()) : Money::fromVariant(v);
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (isText(type_)) {
        const QString s = v.toString().trimmed();
        // Text is true only as "1" or as "true" in upper or lower case; "yes" is false.
        return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return v.toBool();
}

// Turns a value into the type the field stores, or throws an Error with a message for the user.
// Setting a value and comparing one in a search both go through here, so a search value is read by
// the same rules as a typed one.
QVariant Field::coerce(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool fromText = value.typeId() == QMetaType::QString;
    // Blank text in a number, date or other non-text field means null, as when a user empties an
    // edit box. In a text field it stays text.
    if (fromText && !isText(type_) && value.toString().trimmed().isEmpty())
        return {};
    const QString text = value.toString();
    switch (type_) {
    case FieldType::String:
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(text);
    case FieldType::Memo:
        return text;
    case FieldType::Integer: {
        bool ok = false;
        const qint64 n = fromText ? text.trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        // A value that is not text and does not convert directly is rounded through a double; only
        // text is refused with an error.
        if (!ok && !fromText)
            return qint64(std::llround(value.toDouble()));
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return n;
    }
    case FieldType::Float: {
        // With a number of decimals set, typed text is read as an amount, and the messages about
        // too many digits and the like come from Money.
        if (fromText && amountDecimals_ > 0) {
            const std::optional<Money> amount = Money::parse(text, amountDecimals_);
            if (!amount)
                throw Error(Money::parseError(text, amountDecimals_));
            return amount->toDouble();
        }
        double d = 0.0;
        bool ok = true;
        if (fromText)
            ok = parseDouble(text, d);
        else
            d = value.toDouble(&ok);
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return d;
    }
    case FieldType::Date: {
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                        : fromText                             ? parseDate(text)
                                                               : value.toDate();
        if (!d.isValid())
            throw Error(QStringLiteral("'%1' is not a valid date").arg(text));
        return d;
    }
    case FieldType::Time: {
        const QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time()
                        : fromText                             ? parseTime(text)
                                                               : value.toTime();
        if (!t.isValid())
            throw Error(QStringLiteral("'%1' is not a valid time").arg(text));
        return t;
    }
    case FieldType::DateTime: {
        const QDateTime dt = value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                             : fromText                         ? parseDateTime(text)
                                                                : value.toDateTime();
        if (!dt.isValid())
            throw Error(QStringLiteral("'%1' is not a valid date and time").arg(text));
        return QDateTime(dt.date(), dt.time(), Qt::UTC);  // clock fields, as the database keeps them
    }
    case FieldType::Blob:
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(text.toUtf8());
    case FieldType::Boolean:
        return value.toBool();
    default:
        return value;
    }
}

// Stores a value in the current row, or in the row being calculated when the field is a calculated
// one. The dataset must be in edit or insert mode for the first and inside a calculation for the
// second.
void Field::setValue(const QVariant& value)
{
    Query& q = *dataset_;
    if (calculated_) {
        if (!q.calculating_)
            throw Error(QStringLiteral("Field '%1' is calculated and cannot be modified").arg(name_));
        // calculating_ is const because plain reads go through it too. This write leaves changed_
        // and modified_ alone, so calculated values do not make a row count as edited.
        const_cast<Query::Row*>(q.calculating_)->at(size_t(index_)) = coerce(value);
        return;
    }
    if (q.state_ != DatasetState::Edit && q.state_ != DatasetState::Insert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    Query::Row& row = (*q.rows_)[q.current_];
    // coerce may throw, so it runs before the row is touched: a refused value leaves the old one
    // in place.
    const QVariant stored = coerce(value);
    row[size_t(index_)] = stored;
    // The cell was written directly, so the cache has to be told that this column changed before
    // find is used again.
    q.rows_->columnChanged(index_);
    if (size_t(index_) < q.changed_.size()) {
        // An edited field given back its value as read is no change.
        const bool restored = q.state_ == DatasetState::Edit && size_t(index_) < q.oldRow_.size() &&
                              q.resolved(q.oldRow_[size_t(index_)]) == stored;
        // Changing "A" to "B" sets the flag and changing it back clears it. With no flag left,
        // modified_ is false too, and the next move cancels the edit instead of posting it.
        q.changed_[size_t(index_)] = !restored;
    }
    // In an insert, setting a field counts as a modification even when the value equals what was
    // there.
    q.modified_ = q.state_ == DatasetState::Insert || std::find(q.changed_.begin(), q.changed_.end(), true) != q.changed_.end();
    q.calculate(row);
    emit q.rowChanged(q.current_);
}

// ---------------------------------------------------------------- RowRef

QVariant RowRef::value(const QString& fieldName) const
{
    // A RowRef holds a row number, not the row, so after an insert or erase above it the same
    // RowRef reads another row.
    return dataset_->valueAt(row_, dataset_->field(fieldName).index());
}

QString RowRef::displayText(const QString& fieldName) const
{
    return dataset_->displayTextAt(row_, dataset_->field(fieldName).index());
}

// ---------------------------------------------------------------- Query

class Query::Client : public ConnectionClient {
public:
    explicit Client(Query& query) : query_(query) {}
    // The cursor must go before its statement is released, so the dataset closes first. The main
    // statement object is kept, to be prepared again at the next open; those kept for other sort
    // orders are dropped.
    void connectionClosing() override
    {
        query_.close();
        if (query_.statement_)
            query_.statement_->release();
        query_.otherOrders_.clear();
        query_.updater_->release();
    }

private:
    Query& query_;
};

Query::Query(Connection& connection, Transaction* transaction, QObject* parent)
    : QObject(parent),
      connection_(connection),
      client_(std::make_unique<Client>(*this)),
      updater_(std::make_unique<detail::Updater>(connection)),
      rows_(std::make_unique<detail::RowCache>())
{
    connection_.addClient(client_.get());
    setTransaction(transaction);
}

Query::~Query()
{
    // Hooks may refer to objects already gone.
    for (auto* hook : {&beforeOpen, &afterOpen, &beforeClose, &afterClose, &beforeScroll, &afterScroll,
                       &afterCancel, &onCalcFields})
        hook->clear();
    // An exception must not leave a destructor, so a failed close is only logged.
    try {
        close();
    } catch (const std::exception& e) {
        qWarning() << "closing a dataset failed:" << errorText(e);
    }
    // The statements and the updater go while the client is still registered with the connection.
    statement_.reset();
    otherOrders_.clear();
    updater_.reset();
    connection_.removeClient(client_.get());
}

Transaction& Query::transaction() const { return namedOrDefault(connection_, "dataset"); }

void Query::setTransaction(Transaction* transaction)
{
    // The cursor and the blob ids belong to the old transaction, so the dataset cannot stay open
    // across the change.
    close();
    nameTransaction(transaction);
}

void Query::transactionGone(Transaction* transaction)
{
    // boundTo_ is the transaction the dataset was opened in, and the cursor must not outlive it.
    if (boundTo_ == transaction)
        close();
    TransactionUser::transactionGone(transaction);
}

// Takes a new statement text and drops what was derived from the old one: prepared statements,
// fields and parameter names. Values in params_ stay, so a parameter of the same name in the new
// text keeps its value.
void Query::setSQL(const QString& sql)
{
    close();
    if (sql == sql_ && !fields_.empty())
        return;  // the same statement: it stays prepared, the fields keep their labels
    sql_ = sql;
    statement_.reset();
    otherOrders_.clear();
    fields_.clear();
    fieldIndex_.clear();
    const QStringList names = paramCheck_ ? parseNamedParams(sql).names : QStringList();
    paramOrder_.clear();
    // A name used twice in the text is listed once, as one value serves both places.
    for (const QString& name : names) {
        if (!name.isEmpty() && !paramOrder_.contains(name))
            paramOrder_ << name;
    }
}

void Query::setParamCheck(bool check)
{
    if (check == paramCheck_)
        return;
    paramCheck_ = check;
    const QString sql = sql_;
    // Cleared so that setSQL does not take the text for the same statement and return early.
    sql_.clear();
    setSQL(sql);
}

// Names are matched in upper case. A name the statement lacks is refused here, so a misspelt one
// shows up where it is set.
void Query::setParam(const QString& name, const QVariant& value)
{
    const QString key = name.toUpper();
    if (!paramOrder_.contains(key))
        throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
    params_[key] = value;
}

// Gives null both for an unknown name and for one without a value; paramValue is the strict form
// used when the statement runs.
QVariant Query::param(const QString& name) const
{
    const auto it = params_.find(name.toUpper());
    return it == params_.end() ? QVariant() : it->second;
}

// A parameter of the statement: one never given a value is an error, as a
// null sent in its place would look like a search for nothing.
QVariant Query::paramValue(const QString& name) const
{
    const auto it = params_.find(name);
    if (it == params_.end()) {
        if (name.isEmpty())
            throw Error(QStringLiteral("The statement has a parameter without a name"));
        throw Error(QStringLiteral("No value was given for parameter '%1'").arg(name));
    }
    return it->second;
}

QStringList Query::paramNames() const { return paramOrder_; }

void Query::clearParams() { params_.clear(); }

void Query::setInsertSQL(const QString& sql) { updater_->setSQL(detail::Updater::Insert, sql); }

void Query::setModifySQL(const QString& sql) { updater_->setSQL(detail::Updater::Modify, sql); }

void Query::setDeleteSQL(const QString& sql) { updater_->setSQL(detail::Updater::Delete, sql); }

void Query::setRefreshSQL(const QString& sql) { updater_->setSQL(detail::Updater::Refresh, sql); }

void Query::setUpdateTable(const QString& table, const QString& keyColumn, const QStringList& modifyColumns)
{
    updater_->setTable(table, keyColumn, modifyColumns);
}

void Query::addCalculatedField(const QString& name, FieldType type, int size)
{
    if (isOpen())
        throw Error(QStringLiteral("Calculated fields are declared before the dataset opens"));
    calculatedDefs_.push_back({name, type, size, nullptr});
    // Dropping the fields makes the next prepareFields build them again with the new one included.
    // Field pointers taken before are invalid from here on.
    fields_.clear();
    fieldIndex_.clear();
}

void Query::addLookupField(const QString& name, const QString& keyField, Query& source,
                           const QString& sourceKeyField, const QString& resultField, FieldType type,
                           int size)
{
    if (isOpen())
        throw Error(QStringLiteral("Lookup fields are declared before the dataset opens"));
    // Shared between the definition and the field, so the definition can hand it to a new field
    // each time the fields are rebuilt.
    auto lookup = std::make_shared<Field::Lookup>(Field::Lookup{keyField, &source, sourceKeyField, resultField});
    calculatedDefs_.push_back({name, type, size, lookup});
    fields_.clear();
    fieldIndex_.clear();
}

void Query::setForwardOnly(bool forwardOnly)
{
    if (isOpen())
        throw Error(QStringLiteral("Forward-only reading is chosen before the dataset opens"));
    forwardOnly_ = forwardOnly;
}

QString Query::columnSignature() const
{
    // A practice of another version may order, name or type its columns otherwise.
    QStringList parts;
    // Two preparations with equal signatures can share the same Field objects. The column order is
    // part of it, since a field finds its cell by index.
    for (const detail::Column& c : statement_->columns())
        parts << QStringLiteral("%1|%2|%3|%4").arg(c.name, c.relation, c.field).arg(c.type);
    return parts.join(QLatin1Char(';'));
}

// A field the database can sort by: a column of the statement's own that
// is not a blob.
bool Query::sortsInDatabase(const Field& field) const
{
    // open puts a field name here after the database refused to sort by it.
    if (!unsortable_.isEmpty() && field.name_.compare(unsortable_, Qt::CaseInsensitive) == 0)
        return false;
    return paramCheck_ && !forwardOnly_ && !field.calculated_ && field.index_ < databaseFieldCount_ &&
           field.type_ != FieldType::Memo && field.type_ != FieldType::Blob && field.type_ != FieldType::Unknown;
}

// The statement as it runs: ordered by the sort field when the database sorts.
QString Query::statementText() const
{
    // Before the first preparation there are no fields to find, so this gives the plain text. That
    // is why open asks for the text a second time once the fields are known.
    const Field* sortBy = sortField_.isEmpty() ? nullptr : findField(sortField_);
    if (!sortBy || !sortsInDatabase(*sortBy))
        return sql_;
    // Sorting goes by column position, counted from 1: the field with index 2, caseless and
    // descending, gives "3 collate UNICODE_CI desc".
    QString order = QString::number(sortBy->index_ + 1);
    if (sortBy->caseless_)
        order += QStringLiteral(" collate UNICODE_CI");
    if (sortOrder_ == Qt::DescendingOrder)
        order += QStringLiteral(" desc");
    // The column alone, so that an index on it can give the rows in order
    // (a second column, the key, would make the database sort them all).
    return withOrderBy(sql_, order);
}

// Gives the statement object for the text as it should run now, from statement_, from those kept
// in otherOrders_, or newly made. A reference from an earlier call may no longer be the main
// statement after the sort changes.
Statement& Query::mainStatement()
{
    const QString text = statementText();
    if (statement_ && statementSource_ == text)
        return *statement_;
    // The statement in each order the user sorted by stays prepared, for
    // the next sort by that column.
    if (statement_) {
        // At most four others are kept. The one dropped is whichever stands first in the
        // container, not the one unused for longest.
        if (otherOrders_.size() >= 4)
            otherOrders_.erase(otherOrders_.begin());
        otherOrders_[statementSource_] = std::move(statement_);
    }
    if (const auto kept = otherOrders_.find(text); kept != otherOrders_.end()) {
        statement_ = std::move(kept->second);
        otherOrders_.erase(kept);
    } else {
        ParsedSql parsed = paramCheck_ ? parseNamedParams(text) : ParsedSql{text, {}};
        statement_ = std::make_unique<Statement>(connection_, parsed.sql, parsed.names);
    }
    statementSource_ = text;
    return *statement_;
}

// Builds the fields from the prepared statement's columns, then the calculated and lookup fields.
// When the columns turn out the same as before, the Field objects stay, and with them the labels
// and hooks set on them.
void Query::prepareFields()
{
    // Columns can change only when the statement is prepared again (after a
    // reconnection, perhaps to another practice), not at every open.
    if (!fields_.empty() && fieldsPreparation_ == statement_->preparation())
        return;
    fieldsPreparation_ = statement_->preparation();
    const QString signature = columnSignature();
    if (!fields_.empty() && signature == fieldsSignature_)
        return;
    fields_.clear();
    fieldIndex_.clear();
    fieldsSignature_ = signature;
    auto add = [this](QString name, FieldType type, int size, bool required, bool calculated, QString origin) {
        // Two columns both called NAME become NAME and NAME_1. The test ignores case, as findField
        // does.
        QString unique = name;
        for (int n = 1; fieldIndex_.count(unique.toUpper()); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        auto field = std::make_unique<Field>();
        field->dataset_ = this;
        field->index_ = int(fields_.size());
        field->name_ = unique;
        field->type_ = type;
        field->size_ = size;
        field->required_ = required;
        field->calculated_ = calculated;
        field->origin_ = origin;
        fieldIndex_[unique.toUpper()] = field->index_;
        fields_.push_back(std::move(field));
    };
    for (const detail::Column& c : statement_->columns()) {
        add(c.name, fieldTypeOf(c), c.charLength(), !c.nullable, false,
            c.relation.isEmpty() ? QString() : c.relation + QLatin1Char('.') + c.field);
        fields_.back()->caseless_ = c.isUnicodeText();
    }
    // Database columns take the indexes below this count and calculated fields those from it on,
    // so comparing an index with it tells the two apart.
    databaseFieldCount_ = int(statement_->columns().size());
    for (const CalculatedDef& def : calculatedDefs_) {
        add(def.name, def.type, def.size, false, true, QString());
        fields_.back()->lookup_ = def.lookup;
    }
}

void Query::checkActive() const
{
    if (!isOpen())
        throw Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Query::checkRandomAccess(const char* action) const
{
    if (forwardOnly_)
        throw Error(QStringLiteral("A forward-only dataset cannot %1").arg(QLatin1String(action)));
}

// For hooks that cannot prevent anything: an Abort only ends the hook, while other exceptions go
// on to the caller.
void Query::runHook(const Hook<Query&>& hook)
{
    if (!hook)
        return;
    try {
        hook(*this);
    } catch (const Abort&) {
    }
}

// For hooks that may stop the operation: false means the hook threw Abort and the caller must do
// nothing more.
bool Query::runBeforeHook(const Hook<Query&>& hook)
{
    try {
        if (hook)
            hook(*this);
        return true;
    } catch (const Abort&) {
        return false;
    }
}

// False means the hook threw Abort, having dealt with the error itself; on true the caller throws
// the error on.
bool Query::runErrorHook(const Hook<Query&, const Error&>& hook, const Error& error)
{
    try {
        if (hook)
            hook(*this, error);
        return true;
    } catch (const Abort&) {
        return false;
    }
}

// Starts the transaction if needed, prepares, opens the cursor, fetches the first row and chooses
// the starting row. A beforeOpen hook that aborts leaves the dataset closed without an error.
// Opening an open dataset does nothing.
void Query::open()
{
    if (isOpen())
        return;
    if (!runBeforeHook(beforeOpen))
        return;
    connection_.checkConnected();
    Transaction& tr = transaction();
    tr.ensureStarted();
    Statement* statement = &mainStatement();
    statement->prepare(tr);
    prepareFields();
    // The fields are known now: a sort the database does changes the text.
    if (statementSource_ != statementText()) {
        try {
            statement = &mainStatement();
            statement->prepare(tr);
            prepareFields();
        } catch (const Error& e) {
            // The statement cannot take an ORDER BY (it is no plain query):
            // the rows are sorted here instead.
            qWarning() << "sorting in the database failed, sorting the rows here:" << e.message();
            // From here on statementText gives the plain text again, and the sort below takes the
            // path through sortRows.
            unsortable_ = sortField_;
            statement = &mainStatement();
            statement->prepare(tr);
        }
    }
    // A parameter without a value throws here, before the dataset has taken on a new state or
    // bound itself to the transaction.
    cursor_ = statement->openCursor(tr, [this](int, const QString& name) { return paramValue(name); });
    boundTo_ = &tr;
    tr.bind(this);
    rows_->clear();
    oldRow_.clear();
    resetEdit();
    movedOn_ = false;
    // The state is set before the first fetch, since fetching runs onCalcFields and that hook
    // should find an open dataset.
    state_ = DatasetState::Browse;
    try {
        fetchOne();
        const Field* sortBy = sortField_.isEmpty() ? nullptr : findField(sortField_);
        // Sorting here needs the whole result, so the rows are read to the end first.
        if (sortBy && !sortsInDatabase(*sortBy)) {
            fetchAll();
            sortRows();
        }
        // This comes after the sort, because the row number it returns would not survive a
        // reordering.
        current_ = keptRowOnOpen(keepReach_);
    } catch (...) {
        abandonOpen();
        throw;
    }
    // Starting on row 0 counts as the beginning; starting on a kept row, say row 5, does not. eof
    // is set only for an empty result, as even a single row has yet to be passed.
    bof_ = current_ <= 0;
    eof_ = rows_->empty();
    emit opened();
    emit stateChanged(state_);
    runHook(afterOpen);
    emit currentRowChanged(current_);
    runHook(afterScroll);
}

void Query::close()
{
    if (!isOpen())
        return;
    // Abort in this hook does not keep the dataset open. The rows are still there for it to read.
    runHook(beforeClose);
    // The key has to be noted while the row is still in the cache.
    noteKeptRow();
    closeCursor();
    if (boundTo_)
        boundTo_->unbind(this);
    boundTo_ = nullptr;
    rows_->clear();
    oldRow_.clear();
    // Pending edits are dropped here, not posted; a caller who wants them saved must post before
    // closing.
    resetEdit();
    current_ = -1;
    bof_ = eof_ = true;
    state_ = DatasetState::Inactive;
    emit closed();
    emit stateChanged(state_);
    runHook(afterClose);
}

// Closes and opens with reopening_ set, so that those who listen can tell this close from a final
// one. An exception is held until the flag has its old value back and the listeners have been
// told, then thrown on.
void Query::reopen()
{
    std::exception_ptr failure;
    {
        const QScopedValueRollback guard(reopening_, true);
        try {
            close();
            open();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Not open (a failure, or a beforeOpen hook declined): what the close
    // left showing for the open goes as after a plain close.
    if (!isOpen()) {
        // The first closed signal went out with reopening_ set; this second one comes without it
        // and stands for a real close.
        emit closed();
        runHook(afterClose);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Query::prepare()
{
    connection_.checkConnected();
    Transaction& tr = transaction();
    tr.ensureStarted();
    // Only prepares the statement: the fields are built by the next open or by an execution that
    // returns columns.
    mainStatement().prepare(tr);
}

// Runs the statement without a cursor. If it has result columns, the single row they return
// becomes the current row, so its values can be read through the fields although the dataset is
// not open.
void Query::execSQL()
{
    if (isOpen())
        close();
    connection_.checkConnected();
    Transaction& tr = transaction();
    tr.ensureStarted();
    Statement& statement = mainStatement();
    statement.prepare(tr);
    Row out;
    statement.execute(tr, [this](int, const QString& name) { return paramValue(name); }, &out);
    rowsAffected_ = statement.affectedRows();
    rows_->clear();
    current_ = -1;
    if (!statement.columns().empty()) {
        prepareFields();
        out.resize(fields_.size());
        for (QVariant& v : out)
            v = detail::resolveBlob(connection_, tr, v);
        rows_->append(std::move(out));
        current_ = 0;
    }
}

// A fetch failed while opening: the dataset stays closed.
void Query::abandonOpen()
{
    // No closed signal and no afterClose hook, as opened was not announced either.
    closeCursor();
    if (boundTo_)
        boundTo_->unbind(this);
    boundTo_ = nullptr;
    rows_->clear();
    current_ = -1;
    state_ = DatasetState::Inactive;
}

void Query::setSortOrder(const QString& fieldName, Qt::SortOrder order)
{
    // Pending changes are posted first. If that is refused, the Abort leaves before the sort
    // settings change.
    if (isOpen())
        checkBrowseMode();
    sortField_ = fieldName;
    sortOrder_ = order;
    // A new choice gets a fresh try in the database, even for a field refused earlier.
    unsortable_.clear();
    const Field* sortBy = sortField_.isEmpty() ? nullptr : findField(sortField_);
    // On a closed dataset the choice is only remembered, and the next open applies it. An empty
    // name leaves the rows of an open dataset as they stand.
    if (!isOpen() || !sortBy)
        return;
    if (sortsInDatabase(*sortBy)) {
        // The search for the kept row is limited for this reopen, so that a sort does not fetch a
        // long result only to find the row again.
        const QScopedValueRollback reach(keepReach_, sortKeepRowReach);
        reopen();
        return;
    }
    checkRandomAccess("be sorted");
    fetchAll();
    sortRows();
    emit rowsReordered();
}

namespace {

// Nulls first; text without regard to case; other values by their own order.
bool sortsBefore(const QVariant& a, const QVariant& b, FieldType type)
{
    // Two nulls count as equal, which gives false both ways round; std::stable_sort needs that.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    if (isText(type))
        return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
    switch (type) {
    case FieldType::Integer:
        return a.toLongLong() < b.toLongLong();
    case FieldType::Float:
        return a.toDouble() < b.toDouble();
    default:
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    }
}

}  // namespace

// Sorts the cached rows by the sort field and keeps the current row current at its new number. It
// emits nothing, so callers announce the new order themselves.
void Query::sortRows()
{
    const Field* field = findField(sortField_);
    if (!field)
        return;
    std::vector<Row>& rows = rows_->rows();
    std::vector<QVariant> keys;
    keys.reserve(rows.size());
    // Each key is worked out once beforehand, because valueOn may search another dataset or load a
    // value, too slow to repeat in every comparison.
    for (const Row& row : rows)
        keys.push_back(valueOn(row, *field));
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // Descending swaps the two sides instead of negating the result: negation would call equal
    // keys smaller in both directions. Equal keys keep their order either way.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? sortsBefore(keys[size_t(b)], keys[size_t(a)], field->type())
                          : sortsBefore(keys[size_t(a)], keys[size_t(b)], field->type());
    });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    int current = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows[size_t(order[i])]));
        // With order {2, 0, 1} and current row 0, the old row 0 comes second and the current row
        // becomes 1.
        if (order[i] == current_)
            current = int(i);
    }
    rows_->replace(std::move(sorted));
    current_ = current;
}

void Query::closeCursor()
{
    if (cursor_) {
        Firebird::IResultSet* cursor = cursor_;
        // Cleared before the close, so that if closing throws the pointer is not used again.
        cursor_ = nullptr;
        Statement::closeCursor(connection_, cursor);
    }
}

// Adds the cursor's next row to the cache and returns whether there was one. At the end or on an
// error the cursor is closed, so further calls return false at once and the rows already read
// remain.
bool Query::fetchOne()
{
    if (!cursor_)
        return false;
    Row row;
    bool got = false;
    try {
        got = statement_->fetch(cursor_, row);
    } catch (...) {
        closeCursor();
        throw;
    }
    if (!got) {
        closeCursor();
        return false;
    }
    // Makes room for the calculated fields: five columns and two calculated fields give seven
    // cells.
    row.resize(fields_.size());
    // Calculated before the row is added, so those who hear rowsFetched find it complete.
    calculate(row);
    if (forwardOnly_) {  // the new row in place of the last
        rows_->clear();
        rows_->append(std::move(row));
        return true;
    }
    rows_->append(std::move(row));
    emit rowsFetched(rows_->size() - 1, rows_->size() - 1);
    return true;
}

// A result smaller than count means the cursor has come to its end.
int Query::fetchMore(int count)
{
    checkRandomAccess("be shown in a grid");
    int fetched = 0;
    while (fetched < count && fetchOne())
        ++fetched;
    return fetched;
}

void Query::fetchAll()
{
    checkRandomAccess("read every row at once");
    while (fetchOne()) {
    }
}

int Query::fetchedCount() const { return rows_->size(); }

void Query::calculate(Row& row)
{
    if (calculatedDefs_.empty() || !onCalcFields)
        return;
    const Row* previous = calculating_;
    // While this is set, the fields read from this row and setValue accepts calculated fields. The
    // earlier value is put back even on an exception, since one calculation may run inside
    // another.
    calculating_ = &row;
    try {
        onCalcFields(*this);
    } catch (...) {
        calculating_ = previous;
        throw;
    }
    calculating_ = previous;
}

const Query::Row* Query::activeRow() const
{
    if (calculating_)
        return calculating_;
    if (current_ >= 0 && current_ < rows_->size())
        return &(*rows_)[current_];
    return nullptr;
}

// Turns a cell as stored into a value to hand out: an exact number into a double, a blob id into
// its contents. The argument must be a cell of this dataset's own rows, as a loaded blob is
// written back into it.
QVariant Query::resolved(const QVariant& value) const
{
    if (value.typeId() == qMetaTypeId<detail::ScaledInt>())
        return value.value<detail::ScaledInt>().toDouble();
    if (value.typeId() != qMetaTypeId<detail::BlobId>())
        return value;
    // A blob id is of use only inside its transaction, so without an active one the blob reads as
    // null.
    if (!boundTo_ || !boundTo_->active())
        return {};
    const QVariant loaded = detail::resolveBlob(connection_, *boundTo_, value);
    // Every caller passes a slot of a row this dataset owns: keep the loaded
    // value there so each blob is read once (but not while reading forward
    // only, which holds no more than it must).
    if (!forwardOnly_)
        const_cast<QVariant&>(value) = loaded;
    return loaded;
}

// What `field` gives on `row`, read as the fields read a row being
// calculated: its own values, lookups and text hooks, while the current
// row stays put.
QVariant Query::valueOn(const Row& row, const Field& field) const
{
    const Row* previous = calculating_;
    calculating_ = &row;
    const auto restore = qScopeGuard([&] { calculating_ = previous; });
    return field.value();
}

// A row or column out of range gives null instead of an error. Rows not fetched yet count as out
// of range, since nothing is fetched here.
QVariant Query::valueAt(int row, int column) const
{
    if (row < 0 || row >= rows_->size() || column < 0 || size_t(column) >= fields_.size())
        return {};
    const Field& field = *fields_[size_t(column)];
    // A lookup is found through the key of the row asked for, so that row has to stand in as the
    // active one.
    if (field.lookup_)
        return valueOn((*rows_)[row], field);
    return resolved((*rows_)[row][size_t(column)]);
}

QString Query::displayTextAt(int row, int column) const
{
    if (row < 0 || row >= rows_->size() || column < 0 || size_t(column) >= fields_.size())
        return {};
    const Row* previous = calculating_;
    // The text hooks and lookups read through activeRow, so they see this row and not the current
    // one.
    calculating_ = &(*rows_)[row];
    const auto restore = qScopeGuard([&] { calculating_ = previous; });
    return fields_[size_t(column)]->displayText();
}

RowRef Query::rowAt(int row)
{
    checkActive();
    checkRandomAccess("read a row by its number");
    // Fetches until the row is there or the cursor ends. The current row does not move and pending
    // edits are left alone.
    while (row >= rows_->size() && fetchOne()) {
    }
    if (row < 0 || row >= rows_->size())
        throw Error(QStringLiteral("The dataset has no row %1").arg(row + 1));
    return RowRef(*this, row);
}

// Visits the rows from the first, fetching as it goes, until visit returns false or the rows run
// out. The current row does not move, so no scroll hooks run.
void Query::forEachRow(const std::function<bool(const RowRef& row)>& visit)
{
    checkActive();
    checkRandomAccess("read a row by its number");
    for (int row = 0;; ++row) {
        if (row >= rows_->size() && !fetchOne())
            return;
        if (!visit(RowRef(*this, row)))
            return;
    }
}

// The moves end here, apart from next on a forward-only dataset. The flags are set before the row
// is compared: next on the last row stays where it is, yet has to report eof, and it does so
// without hooks or signals.
void Query::scrollTo(int row, bool bof, bool eof)
{
    bof_ = bof;
    eof_ = eof;
    if (row == current_)
        return;
    if (!runBeforeHook(beforeScroll))
        return;
    current_ = row;
    emit currentRowChanged(current_);
    runHook(afterScroll);
}

bool Query::isEmpty()
{
    if (!isOpen())
        return true;
    // The cache can be empty while the cursor still has rows, for example after the fetched ones
    // were deleted.
    if (rows_->empty())
        fetchOne();
    return rows_->empty();
}

void Query::first()
{
    checkActive();
    checkBrowseMode();
    // Only the latest row is held, so first is possible only until next has replaced it.
    if (forwardOnly_ && movedOn_)
        throw Error(QStringLiteral("A forward-only dataset cannot go back to its first row"));
    if (rows_->empty())
        fetchOne();
    scrollTo(rows_->empty() ? -1 : 0, true, rows_->empty());
}

void Query::next()
{
    checkActive();
    checkBrowseMode();
    // The new row takes the place of the old one at number 0, so current_ stays the same.
    // currentRowChanged is not emitted; only afterScroll runs.
    if (forwardOnly_) {
        if (cursor_ && !eof_ && fetchOne()) {
            movedOn_ = true;
            bof_ = false;
            runHook(afterScroll);
        } else {
            eof_ = true;
        }
        return;
    }
    // On row 2 of three with nothing left to fetch, this stays on row 2 and sets eof. eof thus
    // means an attempt to go past the last row, which is what loops that test eof and call next
    // rely on.
    if (current_ + 1 < rows_->size() || fetchOne())
        scrollTo(current_ + 1, false, false);
    else
        scrollTo(current_, rows_->empty(), true);
}

void Query::prior()
{
    checkActive();
    checkRandomAccess("go back");
    checkBrowseMode();
    // The mirror of next: bof is set by trying to go back from row 0, not by arriving there.
    if (current_ > 0)
        scrollTo(current_ - 1, false, false);
    else
        scrollTo(current_, true, rows_->empty());
}

void Query::last()
{
    checkActive();
    checkRandomAccess("go to its last row");
    checkBrowseMode();
    fetchAll();
    scrollTo(rows_->size() - 1, rows_->empty(), true);
}

void Query::moveBy(int distance)
{
    // Stops early at either end, where the failing move has set eof or bof.
    for (; distance > 0 && !eof(); --distance)
        next();
    for (; distance < 0 && !bof(); ++distance)
        prior();
}

void Query::setCurrentRow(int row)
{
    checkActive();
    checkRandomAccess("go to a row by its number");
    checkBrowseMode();
    while (row >= rows_->size() && fetchOne()) {
    }
    // Row 50 of 10 becomes row 9, and a negative number becomes row 0. For no rows both limits
    // must be -1, as std::clamp needs its lower limit no greater than its upper.
    row = std::clamp(row, rows_->empty() ? -1 : 0, rows_->size() - 1);
    scrollTo(row, rows_->empty(), rows_->empty());
}

int Query::recordCount()
{
    if (!isOpen())
        return 0;
    // An exact count needs the rows themselves, so this reads the result to its end and throws on
    // a forward-only dataset.
    fetchAll();
    return rows_->size();
}

Field* Query::findField(const QString& name) const
{
    const auto it = fieldIndex_.find(name.toUpper());
    return it == fieldIndex_.end() ? nullptr : fields_[size_t(it->second)].get();
}

Field& Query::field(const QString& name)
{
    Field* f = findField(name);
    if (!f)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

const Field& Query::field(const QString& name) const { return const_cast<Query*>(this)->field(name); }

QStringList Query::fieldNames() const
{
    QStringList names;
    for (const auto& f : fields_)
        names << f->name();
    return names;
}

std::vector<int> Query::fieldIndexes(const QString& fieldNames) const
{
    std::vector<int> indexes;
    // Names are parted by semicolons, as in "ID; NAME", and an unknown one throws.
    for (const QString& name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        indexes.push_back(const_cast<Query*>(this)->field(name.trimmed()).index());
    return indexes;
}

namespace {

// Date and time values compare by their clock fields: the database keeps
// no time zone.
bool sameMoment(const QDateTime& a, const QDateTime& b) { return a.date() == b.date() && a.time() == b.time(); }

}  // namespace

bool Query::rowMatches(const Row& row, const std::vector<int>& indexes, const QVariantList& values,
                       int options) const
{
    for (size_t i = 0; i < indexes.size(); ++i) {
        const Field& f = *fields_[size_t(indexes[i])];
        const QVariant have = valueOn(row, f);
        // A field without a matching value is compared with null: two fields and one value ask for
        // rows whose second field is null.
        const QVariant want = i < size_t(values.size()) ? values[int(i)] : QVariant();
        if (want.isNull() || have.isNull()) {
            if (want.isNull() != have.isNull())
                return false;
            continue;
        }
        if (isText(f.type())) {
            const Qt::CaseSensitivity cs =
                (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString h = have.toString();
            // With both options set, "smi" finds "Smith". The options have no effect on fields
            // that are not text.
            const QString w = want.toString();
            const bool ok = (options & LocatePartialKey) ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            if (!ok)
                return false;
        } else if (f.type() == FieldType::Integer || f.type() == FieldType::Float) {
            // Both sides become doubles, so 5 and 5.0 are equal. coerce throws if the wanted value
            // is no number.
            if (have.toDouble() != f.coerce(want).toDouble())
                return false;
        } else if (f.type() == FieldType::DateTime) {
            if (!sameMoment(have.toDateTime(), f.coerce(want).toDateTime()))
                return false;
        } else if (have != f.coerce(want)) {
            return false;
        }
    }
    return true;
}

// The first row matching, fetching as far as needed (`reach`: no further
// than that many rows; -1: to the end). A search for one exact value goes
// through an index of the rows by that field.
int Query::findRow(const std::vector<int>& indexes, const QVariantList& values, int options, int reach)
{
    checkRandomAccess("search its rows");
    // The index holds exact values, so options, several fields or a null value take the row by row
    // search further down.
    const bool byKey = indexes.size() == 1 && options == 0 && !values.isEmpty() && !values.first().isNull();
    if (byKey) {
        const Field& f = *fields_[size_t(indexes.front())];
        const QString key = detail::keyText(isText(f.type()) ? QVariant(values.first().toString()) : f.coerce(values.first()));
        const auto valueOf = [&](const QVariant& cell) {
            return f.lookup_ ? QVariant() : resolved(cell);  // a lookup is never a key
        };
        // Looks among the fetched rows first and goes to the database only if the key is not
        // there.
        for (;;) {
            const int row = f.lookup_ ? -1 : rows_->find(f.index(), key, valueOf);
            if (row >= 0 || f.lookup_)
                break;
            // reach limits the fetching only: a match among rows already read counts even beyond
            // it.
            if ((reach >= 0 && rows_->size() >= reach) || !fetchOne())
                return -1;
            // Fetch on in batches before looking again.
            for (int more = 0; more < 255 && (reach < 0 || rows_->size() < reach) && fetchOne(); ++more) {
            }
        }
        if (!f.lookup_)
            return rows_->find(f.index(), key, valueOf);
    }
    // The slow way compares row by row from the first, fetching when it comes to the end of the
    // cache.
    for (int i = 0;; ++i) {
        if (reach >= 0 && i >= reach)
            return -1;
        if (i >= rows_->size() && !fetchOne())
            return -1;
        if (rowMatches((*rows_)[i], indexes, values, options))
            return i;
    }
}

// Starts from the first row on each call, not from the current one, so repeated calls find the
// same row. If nothing matches, the current row stays.
bool Query::locate(const QString& fieldNames, const QVariantList& values, int options)
{
    checkActive();
    checkBrowseMode();
    const int row = findRow(fieldIndexes(fieldNames), values, options);
    if (row < 0)
        return false;
    scrollTo(row, false, false);
    return true;
}

// Searches like locate but neither moves the current row nor posts pending edits. A null result
// may mean no such row or a null in the result field.
QVariant Query::lookup(const QString& fieldNames, const QVariantList& values, const QString& resultField)
{
    checkActive();
    const int row = findRow(fieldIndexes(fieldNames), values, 0);
    return row < 0 ? QVariant() : valueAt(row, field(resultField).index());
}

// One of the three statements is enough here, so edit, insertRow and remove each check their own
// as well.
bool Query::canModify() const
{
    return !forwardOnly_ &&
           (updater_->can(detail::Updater::Modify) || updater_->can(detail::Updater::Insert) ||
            updater_->can(detail::Updater::Delete));
}

void Query::resetEdit()
{
    modified_ = false;
    // Sized to the fields, since setValue ignores a column that has no flag here.
    changed_.assign(fields_.size(), false);
}

void Query::edit()
{
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    // With no row to change, an edit becomes the insertion of a first row.
    if (isEmpty()) {
        append();
        return;
    }
    if (!canModify() || !updater_->can(detail::Updater::Modify))
        throw Error(QStringLiteral("Cannot modify a read-only dataset"));
    if (!runBeforeHook(beforeEdit))
        return;
    // Copied after the hook, so it includes what the hook did. cancel, oldValue and the OLD_
    // parameters all read this copy.
    oldRow_ = (*rows_)[current_];
    state_ = DatasetState::Edit;
    resetEdit();
    emit stateChanged(state_);
    runHook(afterEdit);
}

void Query::append() { insertRow(true); }

void Query::insert() { insertRow(false); }

void Query::insertRow(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    if (!canModify() || !updater_->can(detail::Updater::Insert))
        throw Error(QStringLiteral("Cannot insert into a read-only dataset"));
    if (!runBeforeHook(beforeInsert))
        return;
    // A new row goes after the rows fetched so far, or before the current one.
    const int at = atEnd ? rows_->size() : std::max(current_, 0);
    // With row 4 current, the new row takes number 4 and the old one moves to 5. In an empty
    // dataset current_ is -1 and the new row gets number 0.
    rows_->insert(at, Row(fields_.size()));
    current_ = at;
    oldRow_ = Row(fields_.size());
    bof_ = eof_ = false;
    state_ = DatasetState::Insert;
    emit rowInserted(at);
    emit stateChanged(state_);
    // Runs after the state change, as the hook fills in defaults through setValue, which requires
    // insert mode.
    runHook(onNewRecord);
    // Defaults do not count as user input: a new row left untouched after this is cancelled by
    // checkBrowseMode, not posted.
    resetEdit();
    calculate((*rows_)[current_]);
    emit currentRowChanged(current_);
    runHook(afterInsert);
    runHook(afterScroll);
}

// Finds the value for a parameter of an updating statement, trying in turn an old value, a field
// of the row and a parameter of the main statement.
QVariant Query::updateParam(const QString& name) const
{
    const Row* row = activeRow();
    auto valueOf = [&](const Row* source, const Field* f) {
        return source && size_t(f->index()) < source->size() ? (*source)[size_t(f->index())] : QVariant();
    };
    if (name.startsWith(QLatin1String("OLD_"))) {
        if (const Field* f = findField(name.mid(4))) {
            // If a key was changed from 7 to 8, OLD_ID gives 7 and ID gives 8, so the statement
            // can still find the row. Outside an edit both come from the active row.
            const bool editing = state_ == DatasetState::Edit && !oldRow_.empty();
            return valueOf(editing ? &oldRow_ : row, f);
        }
    }
    // As the row holds them: an exact number as read, a blob not read by
    // this program as the database's own id (the database copies it).
    if (const Field* f = findField(name))
        return valueOf(row, f);
    if (paramOrder_.contains(name))
        return paramValue(name);
    throw Error(QStringLiteral("Parameter '%1' matches no field of the dataset").arg(name));
}

// Values the database gave back (a key it numbered, a row read again) go
// into the current row.
void Query::takeReturned(const std::vector<std::pair<QString, QVariant>>& values)
{
    if (current_ < 0 || values.empty())
        return;
    Row& row = (*rows_)[current_];
    for (const auto& [name, value] : values) {
        // Written straight into the cell, without coerce and without marking a change, as these
        // values come from the database. Names without a field are passed over.
        if (const Field* f = findField(name); f && !f->isCalculated())
            row[size_t(f->index())] = value;
    }
    rows_->invalidate();
    calculate(row);
}

// True also when there is nothing to do, with no refresh statement or no current row; false only
// when the updater reports that it did not find the row.
bool Query::refreshRow()
{
    if (!updater_->can(detail::Updater::Refresh) || current_ < 0)
        return true;
    Transaction& tr = transaction();
    tr.ensureStarted();
    detail::Updater::Returned fresh;
    if (!updater_->refresh(tr, [this](const QString& name) { return updateParam(name); }, fresh))
        return false;
    takeReturned(fresh);
    return true;
}

// Sends the pending insert or edit to the database. False means a hook stopped it, and the dataset
// then stays in its editing state with the values typed so far. Errors from the database reach the
// caller unless onPostError aborts.
bool Query::post()
{
    checkActive();
    if (state_ == DatasetState::Browse)
        return true;
    if (!runBeforeHook(beforePost))
        return false;
    const bool inserting = state_ == DatasetState::Insert;
    const auto values = [this](const QString& name) { return updateParam(name); };
    try {
        connection_.checkConnected();
        Transaction& tr = transaction();
        tr.ensureStarted();
        if (inserting) {
            // The key the database gave must be in the row before refreshRow, which uses it to
            // find the new row.
            takeReturned(updater_->insert(tr, values));
            const Field* key = updater_->keyColumn().isEmpty() ? nullptr : findField(updater_->keyColumn());
            if (key && key->isNull() && updater_->can(detail::Updater::Refresh))
                throw Error(QStringLiteral("The new row did not get its key (%1) back from the database")
                                .arg(updater_->keyColumn()));
            // A new row the refresh cannot find could be neither edited nor
            // deleted: its key is missing.
            if (!refreshRow())
                throw Error(QStringLiteral("The new row cannot be read again from the database"));
        } else {
            std::vector<std::pair<QString, bool>> changed;
            // Only database columns are listed, since calculated fields have no column to write.
            // The second value marks blobs for the updater.
            for (int i = 0; i < databaseFieldCount_; ++i) {
                if (changed_[size_t(i)]) {
                    const FieldType type = fields_[size_t(i)]->type();
                    changed.emplace_back(fields_[size_t(i)]->name().toUpper(),
                                         type == FieldType::Memo || type == FieldType::Blob);
                }
            }
            updater_->modify(tr, changed, values);
        }
    } catch (const Error& e) {
        if (!runErrorHook(onPostError, e))
            return false;
        throw;
    }
    state_ = DatasetState::Browse;
    oldRow_.clear();
    resetEdit();
    // The state is Browse by now, so OLD_ parameters read the row as posted and a key changed from
    // 7 to 8 is looked for as 8. A row not found here is no error, unlike for an insert.
    if (!inserting)
        refreshRow();
    // The next open can then come back to this row, even if its key was given or changed just now.
    noteKeptRow();
    emit rowChanged(current_);
    emit stateChanged(state_);
    runHook(afterPost);
    return true;
}

void Query::cancel()
{
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    const bool inserting = state_ == DatasetState::Insert;
    if (inserting) {
        const int removed = current_;
        rows_->erase(removed);
        emit rowRemoved(removed);
        // Cancelling a new row 4 of five leaves four rows and makes row 3 current. If it was the
        // only one, the result is -1.
        current_ = std::min(removed, rows_->size() - 1);
    } else {
        (*rows_)[current_] = oldRow_;
        rows_->invalidate();
        emit rowChanged(current_);
    }
    oldRow_.clear();
    state_ = DatasetState::Browse;
    resetEdit();
    bof_ = eof_ = rows_->empty();
    emit stateChanged(state_);
    runHook(afterCancel);
    // A cancelled edit stays on its row, so only a cancelled insert counts as a move.
    if (inserting) {
        emit currentRowChanged(current_);
        runHook(afterScroll);
    }
}

bool Query::remove()
{
    checkActive();
    // The database does not know the new row yet, so removing it is the same as cancelling.
    if (state_ == DatasetState::Insert) {
        cancel();
        return true;
    }
    if (isEmpty())
        throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!canModify() || !updater_->can(detail::Updater::Delete))
        throw Error(QStringLiteral("Cannot delete from a read-only dataset"));
    if (!runBeforeHook(beforeDelete))
        return false;
    // The row goes back to its values as read, so the delete statement is not given keys the user
    // has typed over.
    if (state_ == DatasetState::Edit)
        cancel();
    try {
        connection_.checkConnected();
        Transaction& tr = transaction();
        tr.ensureStarted();
        updater_->remove(tr, [this](const QString& name) { return updateParam(name); });
    } catch (const Error& e) {
        // The row stays in the cache whichever way this goes; it is erased only after the database
        // accepted the delete.
        if (!runErrorHook(onDeleteError, e))
            return false;
        throw;
    }
    const int removed = current_;
    rows_->erase(removed);
    emit rowRemoved(removed);
    // When the last fetched row is deleted, the next one from the cursor takes its number. If
    // there is none, the row before becomes current.
    if (removed >= rows_->size())
        fetchOne();
    current_ = std::min(removed, rows_->size() - 1);
    bof_ = rows_->empty();
    eof_ = rows_->empty();
    runHook(afterDelete);
    emit currentRowChanged(current_);
    runHook(afterScroll);
    return true;
}

void Query::refresh()
{
    checkActive();
    checkBrowseMode();
    // With a refresh statement only the current row is read again; without one the whole dataset
    // is reopened.
    if (updater_->can(detail::Updater::Refresh) && current_ >= 0) {
        refreshRow();
        emit rowChanged(current_);
        return;
    }
    const int row = current_;
    reopen();
    // The way back is by row number, clamped by setCurrentRow if there are fewer rows now.
    if (row > 0 && !forwardOnly_)
        setCurrentRow(row);
}

void Query::setKeepRowKey(const QString& keyField, KeptRowGone whenGone)
{
    keepRowKey_ = keyField;
    keptRowGone_ = whenGone;
    // The old key value belongs to the previous key field and would be searched for in the wrong
    // column.
    keptKey_.clear();
}

// With no current row or with a null key, the key noted earlier is kept.
void Query::noteKeptRow()
{
    if (keepRowKey_.isEmpty() || current_ < 0 || current_ >= rows_->size())
        return;
    if (const Field* key = findField(keepRowKey_); key && !key->isNull())
        keptKey_ = key->value();
}

// The row an open starts on: the kept one when it is there (within `reach`
// rows; -1: anywhere).
int Query::keptRowOnOpen(int reach)
{
    keptRowFound_ = false;
    if (rows_->empty())
        return -1;
    if (keepRowKey_.isEmpty() || forwardOnly_)
        return 0;
    // The key is empty before a row has been noted, so a first open goes straight to the rule for
    // a missing row.
    if (!keptKey_.isNull()) {
        const int row = findRow(fieldIndexes(keepRowKey_), {keptKey_}, 0, reach);
        if (row >= 0) {
            keptRowFound_ = true;
            return row;
        }
    }
    if (keptRowGone_ == KeptRowGone::First)
        return 0;
    // The last row is known only when the rest has been fetched, so this choice reads the whole
    // result.
    fetchAll();
    return rows_->size() - 1;
}

bool Query::hasPendingEdits() const
{
    return (state_ == DatasetState::Edit || state_ == DatasetState::Insert) && modified_;
}

// Ends an edit before an operation that leaves the row: a modified row is posted, an untouched one
// cancelled. If a hook stops the post, the Abort stops the calling operation as well, and the user
// stays on the row.
void Query::checkBrowseMode()
{
    if (state_ != DatasetState::Edit && state_ != DatasetState::Insert)
        return;
    if (modified_) {
        if (!post())
            throw Abort();
    } else {
        cancel();
    }
}

// ---------------------------------------------------------------- copying

qint64 copyRows(Query& source, Query& insert, const std::function<bool(qint64)>& progress)
{
    // An open source is copied from its current row onward, not from its first.
    if (!source.isOpen())
        source.open();
    insert.close();
    // Each parameter of the insert, and the source field it takes.
    std::vector<std::pair<QString, int>> columns;
    // Fields are matched to parameters by name, and a parameter without a field throws here,
    // before a row is copied.
    for (const QString& name : insert.paramNames())
        columns.emplace_back(name, source.field(name).index());
    qint64 copied = 0;
    // The row check ends the loop at once for an empty source. Otherwise the loop ends when next
    // finds nothing more and sets eof, after the last row has been copied.
    for (; source.isOpen() && source.currentRow() >= 0 && !source.eof(); source.next()) {
        const Query::Row& row = (*source.rows_)[source.current_];
        for (const auto& [name, index] : columns) {
            const QVariant& cell = row[size_t(index)];
            // A blob goes from one database to the other segment by segment.
            insert.params_[name] = cell.typeId() == qMetaTypeId<detail::BlobId>()
                                       ? detail::blobSource(source.connection_, *source.boundTo_, cell)
                                       : source.resolved(cell);
        }
        insert.execSQL();
        ++copied;
        // Asked after every 1000 rows, and false ends the copying with the count so far. The call
        // after the loop reports the total, and its answer is ignored.
        if (progress && copied % 1000 == 0 && !progress(copied))
            return copied;
    }
    if (progress)
        progress(copied);
    return copied;
}

}  // namespace db
