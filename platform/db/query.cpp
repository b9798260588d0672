#include "platform/db/query.h"

#include "platform/db/sqlparams.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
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
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("h:mm"));
    return time;
}

QDateTime parseDateTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const int space = t.indexOf(QLatin1Char(' '));
        const QDate date = parseDate(space < 0 ? t : t.left(space));
        const QTime time = space < 0 ? QTime(0, 0) : parseTime(t.mid(space + 1));
        if (date.isValid() && time.isValid())
            dt = QDateTime(date, time);
    }
    return dt;
}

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
    if (lookup_)
        return lookedUp();
    const auto* row = dataset_->activeRow();
    if (!row || size_t(index_) >= row->size())
        return {};
    return dataset_->resolved((*row)[size_t(index_)]);
}

QVariant Field::lookedUp() const
{
    const Field* key = dataset_->findField(lookup_->keyField);
    if (!key || !lookup_->source->isOpen())
        return {};
    const QVariant keyValue = key->value();
    if (keyValue.isNull())
        return {};
    return lookup_->source->lookup(lookup_->sourceKeyField, {keyValue}, lookup_->resultField);
}

QString Field::displayText() const
{
    if (onGetText)
        return onGetText(*this);
    if (currency_ && !isNull())
        return ui::formatMoney(asFloat());
    return asString();
}

void Field::setText(const QString& text)
{
    if (onSetText)
        onSetText(*this, text);
    else
        setValue(text);
}

QVariant Field::oldValue() const
{
    if (dataset_->state_ == DatasetState::Edit && size_t(index_) < dataset_->oldRow_.size())
        return dataset_->resolved(dataset_->oldRow_[size_t(index_)]);
    return value();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    switch (type_) {
    case FieldType::Float:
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
    if (type_ == FieldType::Float)
        return std::llround(v.toDouble());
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
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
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

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (isText(type_)) {
        const QString s = v.toString().trimmed();
        return s == QLatin1String("1") || s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return v.toBool();
}

QVariant Field::coerce(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool fromText = value.typeId() == QMetaType::QString;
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
        if (!ok && !fromText)
            return qint64(std::llround(value.toDouble()));
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return n;
    }
    case FieldType::Float: {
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
        return dt;
    }
    case FieldType::Blob:
        return value.typeId() == QMetaType::QByteArray ? value : QVariant(text.toUtf8());
    case FieldType::Boolean:
        return value.toBool();
    default:
        return value;
    }
}

void Field::setValue(const QVariant& value)
{
    Query& q = *dataset_;
    if (calculated_) {
        if (!q.calculating_)
            throw Error(QStringLiteral("Field '%1' is calculated and cannot be modified").arg(name_));
        const_cast<Query::Row*>(q.calculating_)->at(size_t(index_)) = coerce(value);
        return;
    }
    if (q.state_ != DatasetState::Edit && q.state_ != DatasetState::Insert)
        throw Error(QStringLiteral("Dataset not in edit or insert mode"));
    q.rows_[size_t(q.current_)][size_t(index_)] = coerce(value);
    q.modified_ = true;
    q.calculate(q.rows_[size_t(q.current_)]);
    emit q.rowChanged(q.current_);
}

// ---------------------------------------------------------------- Query

class Query::Client : public ConnectionClient {
public:
    explicit Client(Query& query) : query_(query) {}
    void connectionClosing() override
    {
        query_.close();
        for (auto* statement : {&query_.statement_, &query_.insertStatement_, &query_.modifyStatement_,
                                &query_.deleteStatement_, &query_.refreshStatement_}) {
            if (*statement)
                (*statement)->release();
        }
    }

private:
    Query& query_;
};

Query::Query(Connection& connection, Transaction* transaction, QObject* parent)
    : QObject(parent), connection_(connection), transaction_(transaction), client_(std::make_unique<Client>(*this))
{
    connection_.addClient(client_.get());
}

Query::~Query()
{
    // Hooks may refer to objects already gone.
    for (auto* hook : {&beforeOpen, &afterOpen, &beforeClose, &afterClose, &beforeScroll, &afterScroll,
                       &afterCancel, &onCalcFields})
        hook->clear();
    try {
        close();
    } catch (const Error& e) {
        qWarning() << "closing a dataset failed:" << e.message();
    }
    statement_.reset();
    insertStatement_.reset();
    modifyStatement_.reset();
    deleteStatement_.reset();
    refreshStatement_.reset();
    connection_.removeClient(client_.get());
}

Transaction& Query::transaction() const
{
    if (transaction_)
        return *transaction_;
    if (connection_.defaultTransaction())
        return *connection_.defaultTransaction();
    throw Error(QStringLiteral("The dataset has no transaction."));
}

void Query::setTransaction(Transaction* transaction)
{
    if (transaction == transaction_)
        return;
    close();
    transaction_ = transaction;
}

void Query::transactionGone(Transaction* transaction)
{
    if (boundTo_ == transaction)
        close();
    if (transaction_ == transaction)
        transaction_ = nullptr;
}

void Query::setSQL(const QString& sql)
{
    close();
    sql_ = sql;
    statement_.reset();
    fields_.clear();
    fieldIndex_.clear();
    const QStringList names = paramCheck_ ? parseNamedParams(sql).names : QStringList();
    paramOrder_.clear();
    for (const QString& name : names) {
        if (!name.isEmpty() && !paramOrder_.contains(name))
            paramOrder_ << name;
    }
}

void Query::setParamCheck(bool check)
{
    paramCheck_ = check;
    setSQL(sql_);
}

void Query::setParam(const QString& name, const QVariant& value)
{
    const QString key = name.toUpper();
    if (!paramOrder_.contains(key))
        throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
    params_[key] = value;
}

QVariant Query::param(const QString& name) const
{
    const auto it = params_.find(name.toUpper());
    return it == params_.end() ? QVariant() : it->second;
}

QStringList Query::paramNames() const { return paramOrder_; }

void Query::clearParams() { params_.clear(); }

void Query::setInsertSQL(const QString& sql)
{
    insertSQL_ = sql;
    insertStatement_.reset();
}

void Query::setModifySQL(const QString& sql)
{
    modifySQL_ = sql;
    modifyStatement_.reset();
}

void Query::setDeleteSQL(const QString& sql)
{
    deleteSQL_ = sql;
    deleteStatement_.reset();
}

void Query::setRefreshSQL(const QString& sql)
{
    refreshSQL_ = sql;
    refreshStatement_.reset();
}

void Query::addCalculatedField(const QString& name, FieldType type, int size)
{
    if (isOpen())
        throw Error(QStringLiteral("Calculated fields are declared before the dataset opens"));
    calculatedDefs_.push_back({name, type, size, nullptr});
    fields_.clear();
    fieldIndex_.clear();
}

void Query::addLookupField(const QString& name, const QString& keyField, Query& source,
                           const QString& sourceKeyField, const QString& resultField, FieldType type,
                           int size)
{
    if (isOpen())
        throw Error(QStringLiteral("Lookup fields are declared before the dataset opens"));
    auto lookup = std::make_shared<Field::Lookup>(Field::Lookup{keyField, &source, sourceKeyField, resultField});
    calculatedDefs_.push_back({name, type, size, lookup});
    fields_.clear();
    fieldIndex_.clear();
}

QString Query::columnSignature() const
{
    // A practice of another version may order, name or type its columns otherwise.
    QStringList parts;
    for (const detail::Column& c : statement_->columns())
        parts << QStringLiteral("%1|%2|%3|%4").arg(c.name, c.relation, c.field).arg(c.type);
    return parts.join(QLatin1Char(';'));
}

Statement& Query::mainStatement()
{
    if (!statement_) {
        ParsedSql parsed = paramCheck_ ? parseNamedParams(sql_) : ParsedSql{sql_, {}};
        statement_ = std::make_unique<Statement>(connection_, parsed.sql, parsed.names);
    }
    return *statement_;
}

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
    }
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

void Query::runHook(const Hook<Query&>& hook)
{
    if (!hook)
        return;
    try {
        hook(*this);
    } catch (const Abort&) {
    }
}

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

void Query::open()
{
    if (isOpen())
        return;
    if (!runBeforeHook(beforeOpen))
        return;
    connection_.checkConnected();
    Transaction& tr = transaction();
    tr.ensureStarted();
    Statement& statement = mainStatement();
    statement.prepare(tr);
    prepareFields();
    cursor_ = statement.openCursor(tr, [this](int, const QString& name) { return param(name); });
    boundTo_ = &tr;
    tr.bind(this);
    rows_.clear();
    oldRow_.clear();
    modified_ = false;
    state_ = DatasetState::Browse;
    try {
        fetchOne();
        if (!sortField_.isEmpty()) {
            fetchAll();
            sortRows();
        }
    } catch (...) {
        abandonOpen();
        throw;
    }
    try {
        current_ = keptRowOnOpen();
    } catch (...) {
        abandonOpen();
        throw;
    }
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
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
    runHook(beforeClose);
    noteKeptRow();
    closeCursor();
    if (boundTo_)
        boundTo_->unbind(this);
    boundTo_ = nullptr;
    rows_.clear();
    oldRow_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    state_ = DatasetState::Inactive;
    emit closed();
    emit stateChanged(state_);
    runHook(afterClose);
}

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
        emit closed();
        runHook(afterClose);
    }
    if (failure)
        std::rethrow_exception(failure);
}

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
    statement.execute(tr, [this](int, const QString& name) { return param(name); }, &out);
    rowsAffected_ = statement.affectedRows();
    rows_.clear();
    current_ = -1;
    if (!statement.columns().empty()) {
        prepareFields();
        out.resize(fields_.size());
        for (QVariant& v : out)
            v = detail::resolveBlob(connection_, tr, v);
        rows_.push_back(std::move(out));
        current_ = 0;
    }
}

// A fetch failed while opening: the dataset stays closed.
void Query::abandonOpen()
{
    closeCursor();
    if (boundTo_)
        boundTo_->unbind(this);
    boundTo_ = nullptr;
    rows_.clear();
    current_ = -1;
    state_ = DatasetState::Inactive;
}

void Query::setSortOrder(const QString& fieldName, Qt::SortOrder order)
{
    if (isOpen())
        checkBrowseMode();
    sortField_ = fieldName;
    sortOrder_ = order;
    if (!isOpen() || sortField_.isEmpty())
        return;
    fetchAll();
    sortRows();
    emit rowsReordered();
}

QVariant Query::sortKey(const Row& row, const Field& field)
{
    // Read as displayTextAt() reads: the row's own values and lookups.
    const Row* previous = calculating_;
    calculating_ = &row;
    const auto restore = qScopeGuard([&] { calculating_ = previous; });
    return field.value();
}

namespace {

// Nulls first; text without regard to case; other values by their own order.
bool sortsBefore(const QVariant& a, const QVariant& b, FieldType type)
{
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

void Query::sortRows()
{
    const Field* field = findField(sortField_);
    if (!field)
        return;
    std::vector<QVariant> keys;
    keys.reserve(rows_.size());
    for (const Row& row : rows_)
        keys.push_back(sortKey(row, *field));
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? sortsBefore(keys[size_t(b)], keys[size_t(a)], field->type())
                          : sortsBefore(keys[size_t(a)], keys[size_t(b)], field->type());
    });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    int current = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(rows_[size_t(order[i])]));
        if (order[i] == current_)
            current = int(i);
    }
    rows_ = std::move(sorted);
    current_ = current;
}

void Query::closeCursor()
{
    if (cursor_) {
        Firebird::IResultSet* cursor = cursor_;
        cursor_ = nullptr;
        Statement::closeCursor(cursor);
    }
}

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
    row.resize(fields_.size());
    calculate(row);
    rows_.push_back(std::move(row));
    emit rowsFetched(int(rows_.size()) - 1, int(rows_.size()) - 1);
    return true;
}

int Query::fetchMore(int count)
{
    int fetched = 0;
    while (fetched < count && fetchOne())
        ++fetched;
    return fetched;
}

void Query::fetchAll()
{
    while (fetchOne()) {
    }
}

void Query::calculate(Row& row)
{
    if (calculatedDefs_.empty() || !onCalcFields)
        return;
    const Row* previous = calculating_;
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
    if (current_ >= 0 && size_t(current_) < rows_.size())
        return &rows_[size_t(current_)];
    return nullptr;
}

QVariant Query::resolved(const QVariant& value) const
{
    if (value.typeId() != qMetaTypeId<detail::BlobId>())
        return value;
    if (!boundTo_ || !boundTo_->active())
        return {};
    const QVariant loaded = detail::resolveBlob(connection_, *boundTo_, value);
    // Every caller passes a slot of a row this dataset owns: keep the loaded
    // value there so each blob is read once.
    const_cast<QVariant&>(value) = loaded;
    return loaded;
}

QVariant Query::valueAt(int row, int column) const
{
    if (row < 0 || size_t(row) >= rows_.size() || column < 0 || size_t(column) >= fields_.size())
        return {};
    return resolved(rows_[size_t(row)][size_t(column)]);
}

QString Query::displayTextAt(int row, int column)
{
    if (row < 0 || size_t(row) >= rows_.size() || column < 0 || size_t(column) >= fields_.size())
        return {};
    // The fields read `row` as they read a row being calculated: its own
    // values, lookups and text hooks, while the current row stays put.
    const Row* previous = calculating_;
    calculating_ = &rows_[size_t(row)];
    const auto restore = qScopeGuard([&] { calculating_ = previous; });
    return fields_[size_t(column)]->displayText();
}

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
    if (rows_.empty())
        fetchOne();
    return rows_.empty();
}

void Query::first()
{
    checkActive();
    checkBrowseMode();
    if (rows_.empty())
        fetchOne();
    scrollTo(rows_.empty() ? -1 : 0, true, rows_.empty());
}

void Query::next()
{
    checkActive();
    checkBrowseMode();
    if (size_t(current_ + 1) < rows_.size() || fetchOne())
        scrollTo(current_ + 1, false, false);
    else
        scrollTo(current_, rows_.empty(), true);
}

void Query::prior()
{
    checkActive();
    checkBrowseMode();
    if (current_ > 0)
        scrollTo(current_ - 1, false, false);
    else
        scrollTo(current_, true, rows_.empty());
}

void Query::last()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    scrollTo(int(rows_.size()) - 1, rows_.empty(), true);
}

void Query::moveBy(int distance)
{
    for (; distance > 0 && !eof(); --distance)
        next();
    for (; distance < 0 && !bof(); ++distance)
        prior();
}

void Query::setCurrentRow(int row)
{
    checkActive();
    checkBrowseMode();
    while (row >= int(rows_.size()) && fetchOne()) {
    }
    row = std::clamp(row, rows_.empty() ? -1 : 0, int(rows_.size()) - 1);
    scrollTo(row, rows_.empty(), rows_.empty());
}

int Query::recordCount()
{
    if (!isOpen())
        return 0;
    fetchAll();
    return int(rows_.size());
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
    for (const QString& name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        indexes.push_back(const_cast<Query*>(this)->field(name.trimmed()).index());
    return indexes;
}

bool Query::rowMatches(const Row& row, const std::vector<int>& indexes, const QVariantList& values,
                       int options) const
{
    for (size_t i = 0; i < indexes.size(); ++i) {
        const Field& f = *fields_[size_t(indexes[i])];
        const QVariant have = resolved(row[size_t(indexes[i])]);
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
            const QString w = want.toString();
            const bool ok = (options & LocatePartialKey) ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
            if (!ok)
                return false;
        } else if (f.type() == FieldType::Integer || f.type() == FieldType::Float) {
            if (have.toDouble() != f.coerce(want).toDouble())
                return false;
        } else if (have != f.coerce(want)) {
            return false;
        }
    }
    return true;
}

int Query::findRow(const std::vector<int>& indexes, const QVariantList& values, int options)
{
    for (size_t i = 0;; ++i) {
        if (i >= rows_.size() && !fetchOne())
            return -1;
        if (rowMatches(rows_[i], indexes, values, options))
            return int(i);
    }
}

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

QVariant Query::lookup(const QString& fieldNames, const QVariantList& values, const QString& resultField)
{
    checkActive();
    const int row = findRow(fieldIndexes(fieldNames), values, 0);
    return row < 0 ? QVariant() : valueAt(row, field(resultField).index());
}

bool Query::canModify() const
{
    return !modifySQL_.isEmpty() || !insertSQL_.isEmpty() || !deleteSQL_.isEmpty();
}

void Query::edit()
{
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        return;
    if (isEmpty()) {
        append();
        return;
    }
    if (modifySQL_.isEmpty())
        throw Error(QStringLiteral("Cannot modify a read-only dataset"));
    if (!runBeforeHook(beforeEdit))
        return;
    oldRow_ = rows_[size_t(current_)];
    state_ = DatasetState::Edit;
    modified_ = false;
    emit stateChanged(state_);
    runHook(afterEdit);
}

void Query::append() { insertRow(true); }

void Query::insert() { insertRow(false); }

void Query::insertRow(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    if (insertSQL_.isEmpty())
        throw Error(QStringLiteral("Cannot insert into a read-only dataset"));
    if (!runBeforeHook(beforeInsert))
        return;
    // A new row goes after the rows fetched so far, or before the current one.
    const int at = atEnd ? int(rows_.size()) : std::max(current_, 0);
    rows_.insert(rows_.begin() + at, Row(fields_.size()));
    current_ = at;
    oldRow_ = Row(fields_.size());
    bof_ = eof_ = false;
    state_ = DatasetState::Insert;
    emit rowInserted(at);
    emit stateChanged(state_);
    runHook(onNewRecord);
    modified_ = false;
    calculate(rows_[size_t(current_)]);
    emit currentRowChanged(current_);
    runHook(afterInsert);
    runHook(afterScroll);
}

QVariant Query::updateParam(const QString& name) const
{
    const Row* row = activeRow();
    auto valueOf = [&](const Row* source, const Field* f) {
        return source && size_t(f->index()) < source->size() ? resolved((*source)[size_t(f->index())]) : QVariant();
    };
    if (name.startsWith(QLatin1String("OLD_"))) {
        if (const Field* f = findField(name.mid(4))) {
            const bool editing = state_ == DatasetState::Edit && !oldRow_.empty();
            return valueOf(editing ? &oldRow_ : row, f);
        }
    }
    if (const Field* f = findField(name))
        return valueOf(row, f);
    if (paramOrder_.contains(name))
        return param(name);
    throw Error(QStringLiteral("Parameter '%1' matches no field of the dataset").arg(name));
}

void Query::runUpdate(std::unique_ptr<Statement>& statement, const QString& sql)
{
    connection_.checkConnected();
    Transaction& tr = transaction();
    tr.ensureStarted();
    if (!statement) {
        ParsedSql parsed = parseNamedParams(sql);
        statement = std::make_unique<Statement>(connection_, parsed.sql, parsed.names);
    }
    Row returned;
    statement->execute(tr, [this](int, const QString& name) { return updateParam(name); }, &returned);
    // Values an insert returns (a key the database numbered) go into the row.
    const auto& columns = statement->columns();
    if (current_ >= 0 && !columns.empty()) {
        Row& row = rows_[size_t(current_)];
        for (size_t i = 0; i < columns.size() && i < returned.size(); ++i) {
            if (const Field* f = findField(columns[i].name); f && !f->isCalculated())
                row[size_t(f->index())] = returned[i];
        }
    }
}

void Query::checkRowFound(const Statement& statement)
{
    // Another station deleted the row, or changed its key, since it was read.
    if (statement.affectedRows() == 0)
        throw Error(QStringLiteral("The record was changed or deleted by another user"));
}

void Query::refreshRow()
{
    if (refreshSQL_.isEmpty() || current_ < 0)
        return;
    Transaction& tr = transaction();
    tr.ensureStarted();
    if (!refreshStatement_) {
        ParsedSql parsed = parseNamedParams(refreshSQL_);
        refreshStatement_ = std::make_unique<Statement>(connection_, parsed.sql, parsed.names);
    }
    Firebird::IResultSet* cursor =
        refreshStatement_->openCursor(tr, [this](int, const QString& name) { return updateParam(name); });
    Row fresh;
    bool got = false;
    try {
        got = refreshStatement_->fetch(cursor, fresh);
    } catch (...) {
        Statement::closeCursor(cursor);
        throw;
    }
    Statement::closeCursor(cursor);
    if (!got)
        return;
    Row& row = rows_[size_t(current_)];
    const auto& columns = refreshStatement_->columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (const Field* f = findField(columns[i].name); f && !f->isCalculated())
            row[size_t(f->index())] = fresh[i];
    }
    calculate(row);
}

bool Query::post()
{
    checkActive();
    if (state_ == DatasetState::Browse)
        return true;
    if (!runBeforeHook(beforePost))
        return false;
    const bool inserting = state_ == DatasetState::Insert;
    try {
        if (inserting) {
            runUpdate(insertStatement_, insertSQL_);
        } else {
            runUpdate(modifyStatement_, modifySQL_);
            checkRowFound(*modifyStatement_);
        }
    } catch (const Error& e) {
        if (!runErrorHook(onPostError, e))
            return false;
        throw;
    }
    state_ = DatasetState::Browse;
    modified_ = false;
    oldRow_.clear();
    refreshRow();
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
        rows_.erase(rows_.begin() + removed);
        emit rowRemoved(removed);
        current_ = std::min(removed, int(rows_.size()) - 1);
    } else {
        rows_[size_t(current_)] = oldRow_;
        emit rowChanged(current_);
    }
    oldRow_.clear();
    state_ = DatasetState::Browse;
    modified_ = false;
    bof_ = eof_ = rows_.empty();
    emit stateChanged(state_);
    runHook(afterCancel);
    if (inserting) {
        emit currentRowChanged(current_);
        runHook(afterScroll);
    }
}

bool Query::remove()
{
    checkActive();
    if (state_ == DatasetState::Insert) {
        cancel();
        return true;
    }
    if (isEmpty())
        throw Error(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (deleteSQL_.isEmpty())
        throw Error(QStringLiteral("Cannot delete from a read-only dataset"));
    if (!runBeforeHook(beforeDelete))
        return false;
    if (state_ == DatasetState::Edit)
        cancel();
    try {
        runUpdate(deleteStatement_, deleteSQL_);
        checkRowFound(*deleteStatement_);
    } catch (const Error& e) {
        if (!runErrorHook(onDeleteError, e))
            return false;
        throw;
    }
    const int removed = current_;
    rows_.erase(rows_.begin() + removed);
    emit rowRemoved(removed);
    if (size_t(removed) >= rows_.size())
        fetchOne();
    current_ = std::min(removed, int(rows_.size()) - 1);
    bof_ = rows_.empty();
    eof_ = rows_.empty();
    runHook(afterDelete);
    emit currentRowChanged(current_);
    runHook(afterScroll);
    return true;
}

void Query::refresh()
{
    checkActive();
    checkBrowseMode();
    if (!refreshSQL_.isEmpty() && current_ >= 0) {
        refreshRow();
        emit rowChanged(current_);
        return;
    }
    const int row = current_;
    reopen();
    if (row > 0)
        setCurrentRow(row);
}

void Query::setKeepRowKey(const QString& keyField, KeptRowGone whenGone)
{
    keepRowKey_ = keyField;
    keptRowGone_ = whenGone;
    keptKey_.clear();
}

void Query::noteKeptRow()
{
    if (keepRowKey_.isEmpty() || current_ < 0 || size_t(current_) >= rows_.size())
        return;
    if (const Field* key = findField(keepRowKey_); key && !key->isNull())
        keptKey_ = key->value();
}

// The row an open starts on: the kept one when it is there.
int Query::keptRowOnOpen()
{
    keptRowFound_ = false;
    if (rows_.empty())
        return -1;
    if (keepRowKey_.isEmpty())
        return 0;
    if (!keptKey_.isNull()) {
        const int row = findRow(fieldIndexes(keepRowKey_), {keptKey_}, 0);
        if (row >= 0) {
            keptRowFound_ = true;
            return row;
        }
    }
    if (keptRowGone_ == KeptRowGone::First)
        return 0;
    fetchAll();
    return int(rows_.size()) - 1;
}

bool Query::hasPendingEdits() const
{
    return (state_ == DatasetState::Edit || state_ == DatasetState::Insert) && modified_;
}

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

}  // namespace db
