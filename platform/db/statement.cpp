/*
 * Runs SQL through Firebird's message interface and translates between its buffers and QVariant
 * values. A statement is prepared, or taken ready-made from the connection's cache, then its
 * parameters are bound into an input message, and its results are decoded from an output message
 * after execution or each fetch. Prepared handles move between statement and cache and have one
 * owner at a time; a statement that ends normally hands its handle back for the next one with the
 * same text. Blob columns are decoded to their ids, and the content is read or copied separately.
 * Firebird interfaces are let go by a successful close or free, and released by hand when that
 * fails.
 */
#include "platform/db/statement.h"

#include "platform/db/connection.h"
#include "platform/db/statementcounts.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace db::detail {

using namespace Firebird;

namespace {

constexpr unsigned CharSetOctets = 1;
constexpr unsigned CharSetUnicodeFss = 3;
constexpr unsigned CharSetUtf8 = 4;

// Copies the bytes instead of casting the pointer, as an offset in the buffer need not suit the
// alignment of T. The offset must come from the metadata the buffer was sized by; it is not
// checked here.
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
    // The table covers exponents 0 to 18; anything else falls through to std::pow.
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return exponent >= 0 && exponent < int(std::size(powers)) ? powers[exponent] : std::pow(10.0, exponent);
}

// Beyond 2^53 a double no longer holds every whole number.
constexpr qint64 ExactInDouble = qint64(1) << 53;

// Turns a raw integer and its scale into a value: 12345 with scale -2 becomes the double 123.45,
// and scale 0 stays a whole number.
QVariant scaled(qint64 value, int scale)
{
    if (scale == 0)
        return QVariant::fromValue(value);
    if (scale > 0)
        return QVariant::fromValue(qint64(double(value) * powerOfTen(scale)));
    // The quotient of two exact doubles is the double nearest the decimal.
    if (value > -ExactInDouble && value < ExactInDouble)
        return QVariant(double(value) / powerOfTen(-scale));
    // Too large for a double to hold exactly, so the integer and its scale are kept side by side
    // and no digit is lost.
    return QVariant::fromValue(ScaledInt{value, scale});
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
    // Firebird counts ten-thousandths of a second and QTime milliseconds: 1234 fractions become
    // 123 ms, and the last digit is dropped.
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

// A byte array is passed on untouched; anything else goes through its text form as UTF-8.
QByteArray toBytes(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return value.toString().toUtf8();
}

// The piece size for writing and copying blobs; 70000 bytes are written as 32768, 32768 and 4464.
constexpr int Segment = 32 * 1024;

// A blob interface that is let go however its use ends: closed after a
// success, released after a failure.
class OpenBlob {
public:
    // Takes over the caller's reference, which is why copying is ruled out: two holders would
    // release the same interface twice.
    explicit OpenBlob(IBlob* blob) : blob_(blob) {}
    ~OpenBlob()
    {
        if (blob_)
            blob_->release();
    }
    OpenBlob(const OpenBlob&) = delete;
    OpenBlob& operator=(const OpenBlob&) = delete;
    IBlob* operator->() const { return blob_; }
    void close(fb::Status* st)
    {
        blob_->close(st);
        // Reached only when close succeeded. If it throws, the pointer is still set and the
        // destructor releases the blob.
        blob_ = nullptr;  // a closed blob has let go of its interface
    }

private:
    IBlob* blob_;
};

// Creates a blob in the given transaction and returns its id. Empty data gives a blob without
// segments, which is not the same as a null column.
ISC_QUAD writeBlob(Connection& connection, Transaction& transaction, const QByteArray& data)
{
    ISC_QUAD id{};
    fb::callOn(connection, [&](fb::Status* st) {
        OpenBlob blob(connection.handle()->createBlob(st, transaction.handle(), &id, 0, nullptr));
        for (int at = 0; at < data.size(); at += Segment) {
            const int size = std::min(Segment, int(data.size()) - at);
            blob->putSegment(st, unsigned(size), data.constData() + at);
        }
        blob.close(st);
    });
    return id;
}

// Copies a blob segment by segment, holding one segment at a time.
ISC_QUAD copyBlob(Connection& connection, Transaction& transaction, const BlobSource& from)
{
    ISC_QUAD id{};
    fb::callOn(connection, [&](fb::Status* st) {
        // openBlob takes a pointer to a modifiable id, so it gets a copy and the source stays as
        // it was.
        ISC_QUAD sourceId = from.id;
        OpenBlob source(from.connection->handle()->openBlob(st, from.transaction->handle(), &sourceId, 0, nullptr));
        OpenBlob target(connection.handle()->createBlob(st, transaction.handle(), &id, 0, nullptr));
        char chunk[Segment];
        for (;;) {
            unsigned got = 0;
            // Any result other than "no data" may carry bytes, including a segment larger than the
            // chunk that arrives in parts; the count in got says how many to pass on.
            const int result = source->getSegment(st, sizeof(chunk), chunk, &got);
            if (result == IStatus::RESULT_NO_DATA)
                break;
            target->putSegment(st, got, chunk);
        }
        target.close(st);
        source.close(st);
    });
    return id;
}

bool isTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

// Numbers each fresh preparation across all connections, hence atomic. The number travels with the
// handle through the cache, so a reused preparation keeps its own.
std::atomic<quint64> lastPreparation{0};

}  // namespace

// The metadata's character set carries a column's collation in its high
// byte: a collated UTF8 column is still UTF8.
unsigned characterSetOf(unsigned charSet) { return charSet & 0xFF; }

// The metadata gives lengths in bytes, reserving the most a character can take: a UTF8 column of
// 40 bytes holds 10 characters. Columns that are not text give 0.
int Column::charLength() const
{
    if (!isTextType(type))
        return 0;
    if (characterSetOf(charSet) == CharSetUtf8)
        return int(length / 4);
    if (characterSetOf(charSet) == CharSetUnicodeFss)
        return int(length / 3);
    return int(length);
}

bool Column::isUnicodeText() const { return isTextType(type) && characterSetOf(charSet) == CharSetUtf8; }

double ScaledInt::toDouble() const { return double(value) / powerOfTen(-scale); }

// Gives the value as a whole number of units with the asked decimals, in integer arithmetic
// throughout. 12345 with scale -3 is 12.345; for 2 decimals the shift is -1, the divisor 10, and
// (12345 + 5) / 10 gives 1235.
qint64 ScaledInt::toUnits(int decimals) const
{
    const int shift = decimals + scale;  // scale is 0 or less
    if (shift >= 0) {
        qint64 factor = 1;
        for (int i = 0; i < shift; ++i)
            factor *= 10;
        return value * factor;
    }
    qint64 divisor = 1;
    for (int i = 0; i < -shift; ++i)
        divisor *= 10;
    const qint64 half = divisor / 2;
    // Negative values are rounded on their magnitude, so halves move away from zero on both sides:
    // -12345 gives -1235 where 12345 gives 1235.
    return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

QString ScaledInt::toString() const
{
    const int decimals = -scale;
    // Subtracting as unsigned also works for the smallest 64-bit value, whose magnitude does not
    // fit a signed integer.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    // Pads until a digit is left before the point: 5 with scale -2 becomes "005" and then "0.05".
    while (digits.size() <= decimals)
        digits.prepend(QLatin1Char('0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

Statement::Statement(Connection& connection, QString sql, QStringList paramNames)
    : connection_(connection), sql_(std::move(sql)), paramNames_(std::move(paramNames))
{
}

// Still prepared, it goes to the connection for the next statement of its text.
Statement::~Statement()
{
    // Statements that change the schema are not kept, and neither is a handle whose connection has
    // gone. The connection is held by reference and must outlive the statement.
    if (statement_ && type_ != isc_info_sql_stmt_ddl && connection_.connected()) {
        connection_.statementCache().put(sql_, {statement_, inputMetadata_, outputMetadata_, std::move(columns_),
                                                std::move(inputs_), type_, preparation_, int(outputBuffer_.size())});
        // The cache owns these now; clearing them keeps release() below from freeing what was just
        // handed over.
        statement_ = nullptr;
        inputMetadata_ = outputMetadata_ = nullptr;
    }
    release();
}

// Lets go of everything held and leaves the statement as if never prepared; a second call finds
// nothing to do.
void Statement::release()
{
    releaseInputLayout();
    if (inputMetadata_)
        inputMetadata_->release();
    if (outputMetadata_)
        outputMetadata_->release();
    inputMetadata_ = outputMetadata_ = nullptr;
    if (statement_) {
        try {
            fb::callOn(connection_, [&](fb::Status* st) { statement_->free(st); });
        } catch (const Error&) {
            // A free that fails has not let go of the interface, so the reference is dropped here.
            // The error goes no further, which matters because the destructor calls this.
            statement_->release();
        }
        statement_ = nullptr;
    }
    columns_.clear();
    inputs_.clear();
}

void Statement::releaseInputLayout()
{
    if (inputLayout_)
        inputLayout_->release();
    inputLayout_ = nullptr;
    inputTypes_.clear();
}

bool Statement::isSelect() const
{
    return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
}

namespace {

std::vector<Column> describe(fb::Status* st, IMessageMetadata* metadata)
{
    std::vector<Column> columns(metadata->getCount(st));
    for (unsigned i = 0; i < columns.size(); ++i) {
        Column& c = columns[i];
        c.name = QString::fromUtf8(metadata->getAlias(st, i));
        c.relation = QString::fromUtf8(metadata->getRelation(st, i));
        c.field = QString::fromUtf8(metadata->getField(st, i));
        // Firebird uses the lowest bit of a type code as its nullable flag; masking it lets the
        // switches compare with the plain SQL_ constants.
        c.type = metadata->getType(st, i) & ~1u;
        c.subType = metadata->getSubType(st, i);
        c.scale = metadata->getScale(st, i);
        c.length = metadata->getLength(st, i);
        c.charSet = metadata->getCharSet(st, i);
        c.nullable = metadata->isNullable(st, i);
        // Offsets are positions in a message of this same metadata, so they hold for the output
        // buffer but not for an input layout built with other types.
        c.offset = metadata->getOffset(st, i);
        c.nullOffset = metadata->getNullOffset(st, i);
    }
    return columns;
}

}  // namespace

// All or nothing: a step that fails leaves the statement unprepared, with
// nothing held.
void Statement::prepare(Transaction& transaction)
{
    if (statement_)
        return;
    connection_.checkConnected();
    StatementCache::Prepared kept;
    // Taking removes the entry from the cache, so two live statements with the same text never
    // share a handle; the second one prepares its own.
    if (connection_.statementCache().take(sql_, kept)) {
        adopt(kept);
        return;
    }
    const QByteArray text = sql_.toUtf8();
    IStatement* statement = nullptr;
    IMessageMetadata* input = nullptr;
    IMessageMetadata* output = nullptr;
    try {
        fb::callOn(connection_, [&](fb::Status* st) {
            statement = connection_.handle()->prepare(st, transaction.handle(), unsigned(text.size()),
                                                      text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
            type_ = statement->getType(st);
            input = statement->getInputMetadata(st);
            output = statement->getOutputMetadata(st);
            columns_ = describe(st, output);
            inputs_ = describe(st, input);
            // The output message has a fixed size, so one buffer serves every row.
            outputBuffer_ = QByteArray(int(output->getMessageLength(st)), '\0');
        });
    } catch (...) {
        // The locals own the interfaces until adopt() takes them, and those not reached are still
        // null. This lets one handler undo a failure at whichever step it came.
        for (IReferenceCounted* held : std::initializer_list<IReferenceCounted*>{output, input})
            if (held)
                held->release();
        if (statement)
            statement->release();
        columns_.clear();
        inputs_.clear();
        throw;
    }
    countPrepared();
    // The result is packed as a cache entry so that fresh and reused preparations go through the
    // same adopt().
    StatementCache::Prepared made{statement, input, output, std::move(columns_), std::move(inputs_), type_,
                                  ++lastPreparation, int(outputBuffer_.size())};
    adopt(made);
}

// Takes over the references in the entry without adding to them; the caller must not release them
// afterwards.
void Statement::adopt(StatementCache::Prepared& prepared)
{
    statement_ = prepared.statement;
    inputMetadata_ = prepared.input;
    outputMetadata_ = prepared.output;
    columns_ = std::move(prepared.columns);
    inputs_ = std::move(prepared.inputs);
    type_ = prepared.type;
    preparation_ = prepared.preparation;
    // The cache keeps only the length, so each statement starts with a zeroed buffer of its own.
    outputBuffer_ = QByteArray(prepared.outputLength, '\0');
    if (int(inputs_.size()) != paramNames_.size()) {
        // Only when the statement itself has markers we did not see, e.g. in
        // text that the parser had been told to leave alone.
        QStringList names;
        // Known names keep their positions, missing ones are filled with empty names, and surplus
        // ones are dropped.
        for (size_t i = 0; i < inputs_.size(); ++i)
            names << (i < size_t(paramNames_.size()) ? paramNames_[int(i)] : QString());
        paramNames_ = names;
    }
}

namespace {

bool isTextInput(const Column& declared)
{
    return isTextType(declared.type) || (declared.type == SQL_BLOB && declared.subType == 1);
}

// What is sent for a value: nothing for a value that stands for no value
// (an invalid date or time, empty text where the column takes no text).
QVariant sendable(const QVariant& value, const Column& declared)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? value : QVariant();
    case QMetaType::QTime:
        return value.toTime().isValid() ? value : QVariant();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? value : QVariant();
    case QMetaType::QString:
        // Blank text means null for a number or date column, where it could not be converted; for
        // a text column or text blob it is sent as it is, so an empty string stays distinct from
        // null.
        return !isTextInput(declared) && value.toString().trimmed().isEmpty() ? QVariant() : value;
    default:
        return value;
    }
}

bool isBlobValue(const QVariant& value)
{
    return value.typeId() == qMetaTypeId<BlobId>() || value.typeId() == qMetaTypeId<BlobSource>();
}

}  // namespace

// Chooses the type a value is sent in. It is the value's own type and not the column's, which
// leaves the conversion to the server; nulls and blobs go as declared.
Statement::InputType Statement::inputTypeOf(const QVariant& v, const Column& declared) const
{
    const InputType asDeclared{declared.type, declared.length, declared.scale, declared.charSet};
    if (v.isNull() || declared.type == SQL_BLOB || isBlobValue(v))
        return asDeclared;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {SQL_BOOLEAN, sizeof(FB_BOOLEAN), 0, 0};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return {SQL_INT64, sizeof(ISC_INT64), 0, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return {SQL_DOUBLE, sizeof(double), 0, 0};
    case QMetaType::QDate:
        return {SQL_TYPE_DATE, sizeof(ISC_DATE), 0, 0};
    case QMetaType::QTime:
        return {SQL_TYPE_TIME, sizeof(ISC_TIME), 0, 0};
    case QMetaType::QDateTime:
        return {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), 0, 0};
    default:
        break;
    }
    // The scale goes along with the integer, so the decimal reaches the server exactly, without
    // passing through a double.
    if (v.typeId() == qMetaTypeId<ScaledInt>())
        return {SQL_INT64, sizeof(ISC_INT64), v.value<ScaledInt>().scale, 0};
    // Text as long as the column takes, or longer: the layout stays the same
    // from one value to the next.
    const bool binary = v.typeId() == QMetaType::QByteArray;
    // A UTF8 column of 10 characters declares 40 bytes: a value of 3 bytes still gets 40, while
    // one of 60 gets 60 and so a new layout. Where the column is not text, the length follows the
    // value. The least is 1, so empty text has room too.
    const unsigned bytes = unsigned(toBytes(v).size());
    const unsigned room = isTextType(declared.type) ? declared.length : 0;
    return {SQL_VARYING, std::max({bytes, room, 1u}), 0, binary ? CharSetOctets : CharSetUtf8};
}

// Builds the message the parameters are sent in. The old layout goes first and the types are
// recorded last, so a failure in between leaves no layout and the next bind() starts over.
void Statement::makeInputLayout(const std::vector<InputType>& types)
{
    releaseInputLayout();
    fb::call([&](fb::Status* st) {
        IMetadataBuilder* builder = inputMetadata_->getBuilder(st);
        const auto done = qScopeGuard([builder] { builder->release(); });
        for (unsigned i = 0; i < types.size(); ++i) {
            const InputType& t = types[i];
            // The low bit marks the parameter as nullable, so that a later null fits the same
            // layout.
            builder->setType(st, i, t.type | 1);
            builder->setLength(st, i, t.length);
            builder->setScale(st, i, t.scale);
            if (isTextType(t.type))
                builder->setCharSet(st, i, t.charSet);
        }
        IMessageMetadata* layout = builder->getMetadata(st);
        try {
            inputOffsets_.assign(types.size(), 0);
            inputNullOffsets_.assign(types.size(), 0);
            for (unsigned i = 0; i < types.size(); ++i) {
                // The offsets are read back from the finished layout, because the types and
                // lengths set above decide where each value lies.
                inputOffsets_[i] = layout->getOffset(st, i);
                inputNullOffsets_[i] = layout->getNullOffset(st, i);
            }
            inputBuffer_ = QByteArray(int(layout->getMessageLength(st)), '\0');
        } catch (...) {
            layout->release();
            throw;
        }
        // From here the statement owns the layout; until then the handler above releases it if an
        // offset or the length cannot be read.
        inputLayout_ = layout;
    });
    inputTypes_ = types;
    ++inputLayoutsMade_;
}

// Asks the source for each parameter by position and name, then writes all of them into the input
// buffer. The returned layout still belongs to the statement and lasts until the next remake or
// release; a statement without parameters gives null.
IMessageMetadata* Statement::bind(Transaction& transaction, const ParamSource& params)
{
    if (inputs_.empty())
        return nullptr;
    // All values are gathered before any is written, since the layout depends on all their types
    // and a remake replaces the buffer.
    std::vector<QVariant> values(inputs_.size());
    std::vector<InputType> types(inputs_.size());
    for (size_t i = 0; i < inputs_.size(); ++i) {
        values[i] = sendable(params(int(i), paramNames_.value(int(i))), inputs_[i]);
        // A null goes in whatever type the layout has for it already, so that
        // a column of values and nulls in turn does not remake the layout.
        const bool keepType = values[i].isNull() && inputLayout_ && i < inputTypes_.size();
        // If an integer column's first value is null, the declared type is used, and the first
        // number then switches the layout to 64 bits. Later nulls keep those 64 bits, so the
        // layout settles.
        types[i] = keepType ? inputTypes_[i] : inputTypeOf(values[i], inputs_[i]);
    }
    // The layout is made once, and again only when a value needs another.
    if (!inputLayout_ || types != inputTypes_)
        makeInputLayout(types);

    for (size_t i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const unsigned offset = inputOffsets_[i];
        const short isNull = v.isNull() ? -1 : 0;
        // Firebird reads -1 here as null and 0 as a value. It must be written for each parameter
        // each time, as the buffer still holds the previous call's contents.
        writeAt(inputBuffer_, inputNullOffsets_[i], isNull);
        if (isNull)
            continue;
        // Goes by the layout's type, not the value's, because that is how the server will read
        // these bytes.
        switch (types[i].type) {
        case SQL_BOOLEAN:
            writeAt(inputBuffer_, offset, FB_BOOLEAN(v.toBool() ? FB_TRUE : FB_FALSE));
            break;
        case SQL_INT64:
            writeAt(inputBuffer_, offset,
                    ISC_INT64(v.typeId() == qMetaTypeId<ScaledInt>() ? v.value<ScaledInt>().value : v.toLongLong()));
            break;
        case SQL_DOUBLE:
            writeAt(inputBuffer_, offset, v.toDouble());
            break;
        case SQL_TYPE_DATE:
            writeAt(inputBuffer_, offset, encodeDate(v.toDate()));
            break;
        case SQL_TYPE_TIME:
            writeAt(inputBuffer_, offset, encodeTime(v.toTime()));
            break;
        case SQL_TIMESTAMP: {
            // The clock fields as they stand, in whatever zone the value is in.
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
            writeAt(inputBuffer_, offset, ts);
            break;
        }
        // The message carries only an id. An existing id is passed on, a blob from another place
        // is copied first, and plain data is written to a new blob; both new blobs are made in the
        // transaction that runs the statement.
        case SQL_BLOB: {
            ISC_QUAD id{};
            if (v.typeId() == qMetaTypeId<BlobId>())
                id = v.value<BlobId>().id;
            else if (v.typeId() == qMetaTypeId<BlobSource>())
                id = copyBlob(connection_, transaction, v.value<BlobSource>());
            else
                id = writeBlob(connection_, transaction, toBytes(v));
            writeAt(inputBuffer_, offset, id);
            break;
        }
        default: {
            const QByteArray bytes = toBytes(v);
            if (unsigned(bytes.size()) > types[i].length)  // not sent as declared: the text is too long
                throw Error(QStringLiteral("Parameter '%1' cannot be sent").arg(paramNames_.value(int(i))));
            // A varying value is a two-byte length followed by its bytes, so the text starts 2
            // past the offset. What an earlier, longer value left behind it is ignored.
            writeAt(inputBuffer_, offset, ISC_USHORT(bytes.size()));
            std::memcpy(inputBuffer_.data() + offset + 2, bytes.constData(), size_t(bytes.size()));
            break;
        }
        }
    }
    return inputLayout_;
}

// The cursor belongs to the caller, who reads it with fetch() and ends it with closeCursor().
// Preparing comes before binding, as the parameter descriptions come from the preparation.
IResultSet* Statement::openCursor(Transaction& transaction, const ParamSource& params)
{
    prepare(transaction);
    IMessageMetadata* input = bind(transaction, params);
    countExecuted();
    return fb::callOn(connection_, [&](fb::Status* st) {
        return statement_->openCursor(st, transaction.handle(), input, input ? inputBuffer_.data() : nullptr,
                                      outputMetadata_, 0);
    });
}

// Returns false at the end of the rows and leaves the row untouched; failures are thrown. The
// output buffer is overwritten by each fetch, which is harmless because decoding copies the values
// out.
bool Statement::fetch(IResultSet* cursor, std::vector<QVariant>& row)
{
    const int result =
        fb::callOn(connection_, [&](fb::Status* st) { return cursor->fetchNext(st, outputBuffer_.data()); });
    if (result != IStatus::RESULT_OK)
        return false;
    countFetched();
    decodeRow(outputBuffer_, row);
    return true;
}

// A successful close lets go of the interface; after a failed one it is released here. The error
// is swallowed, so closing can be part of a cleanup.
void Statement::closeCursor(Connection& connection, IResultSet* cursor)
{
    if (!cursor)
        return;
    try {
        fb::callOn(connection, [&](fb::Status* st) { cursor->close(st); });
    } catch (const Error&) {
        cursor->release();
    }
}

void Statement::execute(Transaction& transaction, const ParamSource& params, std::vector<QVariant>* outRow)
{
    prepare(transaction);
    // Statements kept prepared may name what this one changes.
    if (type_ == isc_info_sql_stmt_ddl)
        connection_.statementCache().clear();
    IMessageMetadata* input = bind(transaction, params);
    // Output columns without a cursor come from statements that return a single row, such as an
    // insert with RETURNING.
    const bool hasOutput = !columns_.empty();
    countExecuted();
    fb::callOn(connection_, [&](fb::Status* st) {
        statement_->execute(st, transaction.handle(), input, input ? inputBuffer_.data() : nullptr,
                            hasOutput ? outputMetadata_ : nullptr, hasOutput ? outputBuffer_.data() : nullptr);
        // Read straight after the run, while the count still belongs to this execution.
        affected_ = qint64(statement_->getAffectedRecords(st));
    });
    if (hasOutput && outRow)
        decodeRow(outputBuffer_, *outRow);
}

// Turns one output message into values. The row is first filled with invalid values, and that is
// what a null column, or a type not handled below, stays as.
void Statement::decodeRow(const QByteArray& buffer, std::vector<QVariant>& row) const
{
    row.assign(columns_.size(), QVariant());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        // A nonzero indicator means null; the data bytes are then meaningless and are not read.
        if (readAt<short>(buffer, c.nullOffset))
            continue;
        const char* data = buffer.constData() + c.offset;
        QVariant& v = row[i];
        switch (c.type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            const bool varying = c.type == SQL_VARYING;
            // A varying column starts with its own length, while a fixed one fills its whole
            // declared length in bytes: "ab" in a UTF8 CHAR(2) comes as 8 bytes, and the six
            // blanks are cut below.
            const int size = varying ? readAt<ISC_USHORT>(buffer, c.offset) : int(c.length);
            const char* text = varying ? data + 2 : data;
            if (c.charSet == CharSetOctets) {
                // Binary columns stay bytes, with no decoding and no trimming, since a trailing
                // 0x20 may be data.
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
            // Clock fields without a time zone: a local time would be moved
            // by a clock change (a stored 01:30 on the morning the clocks go
            // forward does not exist locally).
            const auto ts = readAt<ISC_TIMESTAMP>(buffer, c.offset);
            v = QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time), Qt::UTC);
            break;
        }
        case SQL_BLOB:
            // Only the id and whether it is text are kept here; resolveBlob() fetches the content
            // when it is wanted, and blobSource() prepares it for copying.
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

StatementCache::~StatementCache() { clear(); }

// Matches the exact text, so a difference in case or spacing means a new preparation. On success
// the caller owns the handle.
bool StatementCache::take(const QString& sql, Prepared& prepared)
{
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const auto& entry) { return entry.first == sql; });
    if (found == kept_.end())
        return false;
    prepared = std::move(found->second);
    kept_.erase(found);
    return true;
}

// The newest entry goes in front and the one at the back is freed once the capacity is passed. The
// same text may be present twice, when two statements with it were alive together; take() finds
// the newer one first.
void StatementCache::put(const QString& sql, Prepared prepared)
{
    kept_.emplace_front(sql, std::move(prepared));
    while (kept_.size() > capacity) {
        free(kept_.back().second, false);
        kept_.pop_back();
    }
}

// With the link lost, the handles are only released on this side, as the server can no longer be
// asked to free them. The procedure parameters go too, because a schema change may have altered
// them.
void StatementCache::clear(bool linkLost)
{
    for (auto& entry : kept_)
        free(entry.second, linkLost);
    kept_.clear();
    procedures_.clear();
}

// The pointer leads into the cache itself, so it must not be held across clear(). Null means the
// procedure has not been looked up yet.
const StatementCache::ProcedureParameters* StatementCache::procedureParameters(const QString& name) const
{
    const auto found = procedures_.find(name);
    return found == procedures_.end() ? nullptr : &found->second;
}

void StatementCache::keepProcedureParameters(const QString& name, ProcedureParameters parameters)
{
    procedures_[name] = std::move(parameters);
}

// Expects an entry that holds a statement. It is emptied at the end, so no reference is left to
// release a second time.
void StatementCache::free(Prepared& prepared, bool linkLost)
{
    for (IMessageMetadata* metadata : {prepared.input, prepared.output}) {
        if (metadata)
            metadata->release();
    }
    try {
        if (linkLost)
            prepared.statement->release();
        else
            fb::call([&](fb::Status* st) { prepared.statement->free(st); });
    } catch (const Error&) {
        prepared.statement->release();
    }
    prepared = {};
}

// Reads the whole blob into memory, in chunks of 32 KB; copyBlob() avoids that for a transfer. The
// id must be visible in the given transaction.
QByteArray readBlob(Connection& connection, Transaction& transaction, const ISC_QUAD& id)
{
    QByteArray data;
    fb::callOn(connection, [&](fb::Status* st) {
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
            // A close that fails also lands here, with the interface still held.
            blob->release();
            throw;
        }
    });
    return data;
}

QVariant blobSource(Connection& connection, Transaction& transaction, const QVariant& blobId)
{
    // Only addresses are stored, so the source connection and transaction must stay alive until
    // the value has been bound; nothing is read before that.
    return QVariant::fromValue(BlobSource{&connection, &transaction, blobId.value<BlobId>().id});
}

// Values other than blob ids, nulls among them, come back unchanged, so this can be applied to a
// whole row. Text blobs become strings and the others byte arrays.
QVariant resolveBlob(Connection& connection, Transaction& transaction, const QVariant& value)
{
    if (value.typeId() != qMetaTypeId<BlobId>())
        return value;
    const BlobId blob = value.value<BlobId>();
    const QByteArray data = readBlob(connection, transaction, blob.id);
    return blob.text ? QVariant(QString::fromUtf8(data)) : QVariant(data);
}

}  // namespace db::detail
