#pragma once

// Internal to platform/db: one prepared statement with its input binding and
// output decoding. Datasets, stored procedures and update statements use it.

#include "platform/db/fbapi.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <list>
#include <map>
#include <utility>
#include <vector>

namespace db {
class Connection;
class Transaction;
}

namespace db::detail {

// A blob column's id, kept in a fetched row until the value is first read.
// Given back as a parameter it names the same blob (the database copies it),
// so a blob nobody read is never read or written by the program.
struct BlobId {
    ISC_QUAD id{};
    bool text = false;
};

// A blob of another database (or transaction) to copy into a blob
// parameter segment by segment, never held whole.
struct BlobSource {
    Connection* connection = nullptr;
    Transaction* transaction = nullptr;
    ISC_QUAD id{};
};

// A scaled whole number (NUMERIC, DECIMAL) too long for a double to hold
// exactly: kept as the database gave it.
struct ScaledInt {
    qint64 value = 0;
    int scale = 0;  // a power of ten, 0 or less
    double toDouble() const;
    // In units of 10^-decimals, rounded half away from zero.
    qint64 toUnits(int decimals) const;
    QString toString() const;
};

struct Column {
    QString name;      // alias as the statement names it
    QString relation;  // table, when the column comes from one
    QString field;     // column name in that table
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;  // bytes
    unsigned charSet = 0;
    bool nullable = true;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    int charLength() const;  // characters for text columns
    // Text in UTF8 (whatever its collation), which sorts without regard to
    // case with the UNICODE_CI collation.
    bool isUnicodeText() const;
};

// Statements whose owners let them go, still prepared, kept by their
// connection for the next statement of the same text: a window made again
// prepares nothing. Each is used by one statement at a time. Let go of when
// the connection closes, and before a statement that changes the database's
// metadata runs (a table's columns may be other afterwards). The names of
// the parameters of the procedures called are kept with them, on the same
// terms: a procedure object made again does not ask the database for them.
class StatementCache {
public:
    struct ProcedureParameters {
        QStringList inputs;
        QStringList outputs;
    };

    struct Prepared {
        Firebird::IStatement* statement = nullptr;
        Firebird::IMessageMetadata* input = nullptr;
        Firebird::IMessageMetadata* output = nullptr;
        std::vector<Column> columns;
        std::vector<Column> inputs;
        unsigned type = 0;
        quint64 preparation = 0;
        int outputLength = 0;
    };

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Gives up the statement prepared from `sql`, when one is kept.
    bool take(const QString& sql, Prepared& prepared);
    // Keeps it; the least recently kept goes beyond `capacity`.
    void put(const QString& sql, Prepared prepared);
    // With `linkLost` the statements are let go of here only: the server is
    // not asked.
    void clear(bool linkLost = false);
    int size() const { return int(kept_.size()); }

    // The parameters of procedure `name`, when they are kept.
    const ProcedureParameters* procedureParameters(const QString& name) const;
    void keepProcedureParameters(const QString& name, ProcedureParameters parameters);

    static constexpr size_t capacity = 100;

private:
    static void free(Prepared& prepared, bool linkLost);
    std::list<std::pair<QString, Prepared>> kept_;  // the latest first
    std::map<QString, ProcedureParameters> procedures_;
};

class Statement {
public:
    using ParamSource = std::function<QVariant(int position, const QString& name)>;

    Statement(Connection& connection, QString sql, QStringList paramNames);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(Transaction& transaction);
    bool prepared() const { return statement_ != nullptr; }
    // Tells preparations apart (unique in the process): the columns can
    // differ only after a new one.
    quint64 preparation() const { return preparation_; }
    void release();

    const QString& sql() const { return sql_; }
    const QStringList& paramNames() const { return paramNames_; }
    const std::vector<Column>& columns() const { return columns_; }
    bool isSelect() const;

    // Opens a cursor; rows come from fetch() until it answers false.
    Firebird::IResultSet* openCursor(Transaction& transaction, const ParamSource& params);
    bool fetch(Firebird::IResultSet* cursor, std::vector<QVariant>& row);
    static void closeCursor(Connection& connection, Firebird::IResultSet* cursor);

    // Executes; when the statement returns one row (EXECUTE PROCEDURE,
    // RETURNING) and outRow is given, the row is stored there.
    void execute(Transaction& transaction, const ParamSource& params,
                 std::vector<QVariant>* outRow = nullptr);
    qint64 affectedRows() const { return affected_; }
    // How often the input message layout was made (once, unless values
    // changed their types or outgrew it).
    int inputLayoutsMade() const { return inputLayoutsMade_; }

private:
    // How one input is sent: the message layout is made again only when
    // these change (a value of another type, a longer text).
    struct InputType {
        unsigned type = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charSet = 0;
        bool operator==(const InputType&) const = default;
    };
    // Fills inputBuffer_ and gives the layout it is in (null without inputs).
    Firebird::IMessageMetadata* bind(Transaction& transaction, const ParamSource& params);
    InputType inputTypeOf(const QVariant& value, const Column& declared) const;
    void adopt(StatementCache::Prepared& prepared);
    void makeInputLayout(const std::vector<InputType>& types);
    void releaseInputLayout();
    void decodeRow(const QByteArray& buffer, std::vector<QVariant>& row) const;

    Connection& connection_;
    QString sql_;
    QStringList paramNames_;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* inputMetadata_ = nullptr;
    Firebird::IMessageMetadata* outputMetadata_ = nullptr;
    std::vector<Column> columns_;
    std::vector<Column> inputs_;  // the inputs as the statement declares them
    QByteArray outputBuffer_;
    Firebird::IMessageMetadata* inputLayout_ = nullptr;
    std::vector<InputType> inputTypes_;  // those inputLayout_ was made for
    std::vector<unsigned> inputOffsets_, inputNullOffsets_;
    QByteArray inputBuffer_;
    int inputLayoutsMade_ = 0;
    unsigned type_ = 0;
    qint64 affected_ = 0;
    quint64 preparation_ = 0;
};

// Reads a whole blob.
QByteArray readBlob(Connection& connection, Transaction& transaction, const ISC_QUAD& id);

// Resolves a fetched value that still holds a blob id.
QVariant resolveBlob(Connection& connection, Transaction& transaction, const QVariant& value);

// A parameter value that copies the blob of a fetched value (a BlobId read
// through `connection` and `transaction`) into another database.
QVariant blobSource(Connection& connection, Transaction& transaction, const QVariant& blobId);

}  // namespace db::detail

Q_DECLARE_METATYPE(db::detail::BlobId)
Q_DECLARE_METATYPE(db::detail::BlobSource)
Q_DECLARE_METATYPE(db::detail::ScaledInt)
