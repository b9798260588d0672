#include "platform/db/statement.h"

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>

namespace db::detail {

using namespace Firebird;

namespace {

constexpr unsigned CharSetOctets = 1;
constexpr unsigned CharSetUnicodeFss = 3;
constexpr unsigned CharSetUtf8 = 4;

template <class T>
T readAt(const QByteArray& buffer, unsigned offset)
{
    T value;
    std::memcpy(&value, buffer.constData() + offset, sizeof(T));
    return value;
}

template <class T>
void writeAt(QByteArray& buffer, unsigned offset, const T& value)
{
    std::memcpy(buffer.data() + offset, &value, sizeof(T));
}

// 10 to the power of a column's scale, read for every scaled value fetched:
// from a table of the exact powers a scale can have (Firebird allows 18).
double powerOfTen(int exponent)
{
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return exponent >= 0 && exponent < int(std::size(powers)) ? powers[exponent] : std::pow(10.0, exponent);
}

QVariant scaled(qint64 value, int scale)
{
    if (scale == 0)
        return QVariant::fromValue(value);
    if (scale > 0)
        return QVariant::fromValue(qint64(double(value) * powerOfTen(scale)));
    return QVariant(double(value) / powerOfTen(-scale));
}

QDate decodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    fb::util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(ISC_TIME time)
{
    unsigned h = 0, m = 0, s = 0, fractions = 0;
    fb::util()->decodeTime(time, &h, &m, &s, &fractions);
    return QTime(int(h), int(m), int(s), int(fractions / 10));
}

ISC_DATE encodeDate(const QDate& date)
{
    return fb::util()->encodeDate(unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

ISC_TIME encodeTime(const QTime& time)
{
    return fb::util()->encodeTime(unsigned(time.hour()), unsigned(time.minute()),
                                  unsigned(time.second()), unsigned(time.msec() * 10));
}

QByteArray toBytes(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return value.toString().toUtf8();
}

ISC_QUAD writeBlob(Connection& connection, Transaction& transaction, const QByteArray& data)
{
    ISC_QUAD id{};
    fb::call([&](fb::Status* st) {
        IBlob* blob = connection.handle()->createBlob(st, transaction.handle(), &id, 0, nullptr);
        constexpr int Segment = 32 * 1024;
        try {
            for (int at = 0; at < data.size(); at += Segment) {
                const int size = std::min(Segment, int(data.size()) - at);
                blob->putSegment(st, unsigned(size), data.constData() + at);
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    return id;
}

bool isTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

std::atomic<quint64> lastPreparation{0};

}  // namespace

int Column::charLength() const
{
    if (!isTextType(type))
        return 0;
    if (charSet == CharSetUtf8)
        return int(length / 4);
    if (charSet == CharSetUnicodeFss)
        return int(length / 3);
    return int(length);
}

Statement::Statement(Connection& connection, QString sql, QStringList paramNames)
    : connection_(connection), sql_(std::move(sql)), paramNames_(std::move(paramNames))
{
}

Statement::~Statement() { release(); }

void Statement::release()
{
    if (inputMetadata_)
        inputMetadata_->release();
    if (outputMetadata_)
        outputMetadata_->release();
    inputMetadata_ = outputMetadata_ = nullptr;
    if (statement_) {
        try {
            fb::call([&](fb::Status* st) { statement_->free(st); });
        } catch (const Error&) {
            statement_->release();
        }
        statement_ = nullptr;
    }
    columns_.clear();
}

bool Statement::isSelect() const
{
    return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
}

void Statement::prepare(Transaction& transaction)
{
    if (statement_)
        return;
    connection_.checkConnected();
    const QByteArray text = sql_.toUtf8();
    fb::call([&](fb::Status* st) {
        statement_ = connection_.handle()->prepare(st, transaction.handle(), unsigned(text.size()),
                                                   text.constData(), 3,
                                                   IStatement::PREPARE_PREFETCH_METADATA);
        type_ = statement_->getType(st);
        inputMetadata_ = statement_->getInputMetadata(st);
        outputMetadata_ = statement_->getOutputMetadata(st);
        const unsigned count = outputMetadata_->getCount(st);
        columns_.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Column& c = columns_[i];
            c.name = QString::fromUtf8(outputMetadata_->getAlias(st, i));
            c.relation = QString::fromUtf8(outputMetadata_->getRelation(st, i));
            c.field = QString::fromUtf8(outputMetadata_->getField(st, i));
            c.type = outputMetadata_->getType(st, i) & ~1u;
            c.subType = outputMetadata_->getSubType(st, i);
            c.scale = outputMetadata_->getScale(st, i);
            c.length = outputMetadata_->getLength(st, i);
            c.charSet = outputMetadata_->getCharSet(st, i);
            c.nullable = outputMetadata_->isNullable(st, i);
            c.offset = outputMetadata_->getOffset(st, i);
            c.nullOffset = outputMetadata_->getNullOffset(st, i);
        }
        outputBuffer_ = QByteArray(int(outputMetadata_->getMessageLength(st)), '\0');
    });
    preparation_ = ++lastPreparation;
    const unsigned inputs = fb::call([&](fb::Status* st) { return inputMetadata_->getCount(st); });
    if (int(inputs) != paramNames_.size()) {
        // Only when the statement itself has markers we did not see, e.g. in
        // text that the parser had been told to leave alone.
        QStringList names;
        for (unsigned i = 0; i < inputs; ++i)
            names << (i < unsigned(paramNames_.size()) ? paramNames_[int(i)] : QString());
        paramNames_ = names;
    }
}

Statement::Input Statement::bind(Transaction& transaction, const ParamSource& params)
{
    Input input;
    fb::call([&](fb::Status* st) {
        const unsigned count = inputMetadata_->getCount(st);
        if (count == 0)
            return;
        std::vector<QVariant> values(count);
        for (unsigned i = 0; i < count; ++i)
            values[i] = params(int(i), paramNames_.value(int(i)));

        IMetadataBuilder* builder = inputMetadata_->getBuilder(st);
        for (unsigned i = 0; i < count; ++i) {
            const unsigned original = inputMetadata_->getType(st, i) & ~1u;
            const QVariant& v = values[i];
            if (v.isNull() || original == SQL_BLOB) {
                builder->setType(st, i, original | 1);
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                builder->setType(st, i, SQL_INT64 | 1);
                builder->setLength(st, i, sizeof(ISC_INT64));
                builder->setScale(st, i, 0);
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                builder->setType(st, i, SQL_DOUBLE | 1);
                builder->setLength(st, i, sizeof(double));
                builder->setScale(st, i, 0);
                break;
            case QMetaType::QDate:
                builder->setType(st, i, SQL_TYPE_DATE | 1);
                builder->setLength(st, i, sizeof(ISC_DATE));
                break;
            case QMetaType::QTime:
                builder->setType(st, i, SQL_TYPE_TIME | 1);
                builder->setLength(st, i, sizeof(ISC_TIME));
                break;
            case QMetaType::QDateTime:
                builder->setType(st, i, SQL_TIMESTAMP | 1);
                builder->setLength(st, i, sizeof(ISC_TIMESTAMP));
                break;
            default: {
                const bool binary = v.typeId() == QMetaType::QByteArray;
                const int bytes = int(toBytes(v).size());
                builder->setType(st, i, SQL_VARYING | 1);
                builder->setLength(st, i, unsigned(std::max(bytes, 1)));
                builder->setCharSet(st, i, binary ? CharSetOctets : CharSetUtf8);
                builder->setScale(st, i, 0);
                break;
            }
            }
        }
        input.metadata = builder->getMetadata(st);
        builder->release();

        input.buffer = QByteArray(int(input.metadata->getMessageLength(st)), '\0');
        for (unsigned i = 0; i < count; ++i) {
            const QVariant& v = values[i];
            const unsigned offset = input.metadata->getOffset(st, i);
            const unsigned nullOffset = input.metadata->getNullOffset(st, i);
            const short isNull = v.isNull() ? -1 : 0;
            writeAt(input.buffer, nullOffset, isNull);
            if (isNull)
                continue;
            switch (input.metadata->getType(st, i) & ~1u) {
            case SQL_INT64:
                writeAt(input.buffer, offset, ISC_INT64(v.toLongLong()));
                break;
            case SQL_DOUBLE:
                writeAt(input.buffer, offset, v.toDouble());
                break;
            case SQL_TYPE_DATE:
                writeAt(input.buffer, offset, encodeDate(v.toDate()));
                break;
            case SQL_TYPE_TIME:
                writeAt(input.buffer, offset, encodeTime(v.toTime()));
                break;
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
                writeAt(input.buffer, offset, ts);
                break;
            }
            case SQL_BLOB:
                writeAt(input.buffer, offset, writeBlob(connection_, transaction, toBytes(v)));
                break;
            default: {
                const QByteArray bytes = toBytes(v);
                writeAt(input.buffer, offset, ISC_USHORT(bytes.size()));
                std::memcpy(input.buffer.data() + offset + 2, bytes.constData(), size_t(bytes.size()));
                break;
            }
            }
        }
    });
    return input;
}

IResultSet* Statement::openCursor(Transaction& transaction, const ParamSource& params)
{
    prepare(transaction);
    Input input = bind(transaction, params);
    IResultSet* cursor = nullptr;
    try {
        cursor = fb::call([&](fb::Status* st) {
            return statement_->openCursor(st, transaction.handle(), input.metadata,
                                          input.buffer.isEmpty() ? nullptr : input.buffer.data(),
                                          outputMetadata_, 0);
        });
    } catch (...) {
        if (input.metadata)
            input.metadata->release();
        throw;
    }
    if (input.metadata)
        input.metadata->release();
    return cursor;
}

bool Statement::fetch(IResultSet* cursor, std::vector<QVariant>& row)
{
    const int result = fb::call([&](fb::Status* st) { return cursor->fetchNext(st, outputBuffer_.data()); });
    if (result != IStatus::RESULT_OK)
        return false;
    decodeRow(outputBuffer_, row);
    return true;
}

void Statement::closeCursor(IResultSet* cursor)
{
    if (!cursor)
        return;
    try {
        fb::call([&](fb::Status* st) { cursor->close(st); });
    } catch (const Error&) {
        cursor->release();
    }
}

void Statement::execute(Transaction& transaction, const ParamSource& params, std::vector<QVariant>* outRow)
{
    prepare(transaction);
    Input input = bind(transaction, params);
    const bool hasOutput = !columns_.empty();
    try {
        fb::call([&](fb::Status* st) {
            statement_->execute(st, transaction.handle(), input.metadata,
                                input.buffer.isEmpty() ? nullptr : input.buffer.data(),
                                hasOutput ? outputMetadata_ : nullptr,
                                hasOutput ? outputBuffer_.data() : nullptr);
            affected_ = qint64(statement_->getAffectedRecords(st));
        });
    } catch (...) {
        if (input.metadata)
            input.metadata->release();
        throw;
    }
    if (input.metadata)
        input.metadata->release();
    if (hasOutput && outRow)
        decodeRow(outputBuffer_, *outRow);
}

void Statement::decodeRow(const QByteArray& buffer, std::vector<QVariant>& row) const
{
    row.assign(columns_.size(), QVariant());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        if (readAt<short>(buffer, c.nullOffset))
            continue;
        const char* data = buffer.constData() + c.offset;
        QVariant& v = row[i];
        switch (c.type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            const bool varying = c.type == SQL_VARYING;
            const int size = varying ? readAt<ISC_USHORT>(buffer, c.offset) : int(c.length);
            const char* text = varying ? data + 2 : data;
            if (c.charSet == CharSetOctets) {
                v = QByteArray(text, size);
            } else {
                QString s = QString::fromUtf8(text, size);
                if (!varying) {  // CHAR pads with blanks
                    int end = int(s.size());
                    while (end > 0 && s[end - 1] == QLatin1Char(' '))
                        --end;
                    s.truncate(end);
                }
                v = s;
            }
            break;
        }
        case SQL_SHORT:
            v = scaled(readAt<ISC_SHORT>(buffer, c.offset), c.scale);
            break;
        case SQL_LONG:
            v = scaled(readAt<ISC_LONG>(buffer, c.offset), c.scale);
            break;
        case SQL_INT64:
            v = scaled(readAt<ISC_INT64>(buffer, c.offset), c.scale);
            break;
        case SQL_FLOAT:
            v = double(readAt<float>(buffer, c.offset));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            v = readAt<double>(buffer, c.offset);
            break;
        case SQL_TYPE_DATE:
            v = decodeDate(readAt<ISC_DATE>(buffer, c.offset));
            break;
        case SQL_TYPE_TIME:
            v = decodeTime(readAt<ISC_TIME>(buffer, c.offset));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = readAt<ISC_TIMESTAMP>(buffer, c.offset);
            v = QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
            break;
        }
        case SQL_BLOB:
            v = QVariant::fromValue(BlobId{readAt<ISC_QUAD>(buffer, c.offset), c.subType == 1});
            break;
        case SQL_BOOLEAN:
            v = readAt<FB_BOOLEAN>(buffer, c.offset) != 0;
            break;
        default:
            break;
        }
    }
}

QByteArray readBlob(Connection& connection, Transaction& transaction, const ISC_QUAD& id)
{
    QByteArray data;
    fb::call([&](fb::Status* st) {
        ISC_QUAD blobId = id;
        IBlob* blob = connection.handle()->openBlob(st, transaction.handle(), &blobId, 0, nullptr);
        try {
            char chunk[32 * 1024];
            for (;;) {
                unsigned got = 0;
                const int result = blob->getSegment(st, sizeof(chunk), chunk, &got);
                if (result == IStatus::RESULT_NO_DATA)
                    break;
                data.append(chunk, int(got));
            }
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
    });
    return data;
}

QVariant resolveBlob(Connection& connection, Transaction& transaction, const QVariant& value)
{
    if (value.typeId() != qMetaTypeId<BlobId>())
        return value;
    const BlobId blob = value.value<BlobId>();
    const QByteArray data = readBlob(connection, transaction, blob.id);
    return blob.text ? QVariant(QString::fromUtf8(data)) : QVariant(data);
}

}  // namespace db::detail
