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
#include <vector>

namespace db {
class Connection;
class Transaction;
}

namespace db::detail {

// A blob column's id, kept in a fetched row until the value is first read.
struct BlobId {
    ISC_QUAD id{};
    bool text = false;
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
    static void closeCursor(Firebird::IResultSet* cursor);

    // Executes; when the statement returns one row (EXECUTE PROCEDURE,
    // RETURNING) and outRow is given, the row is stored there.
    void execute(Transaction& transaction, const ParamSource& params,
                 std::vector<QVariant>* outRow = nullptr);
    qint64 affectedRows() const { return affected_; }

private:
    struct Input {
        Firebird::IMessageMetadata* metadata = nullptr;
        QByteArray buffer;
    };
    Input bind(Transaction& transaction, const ParamSource& params);
    void decodeRow(const QByteArray& buffer, std::vector<QVariant>& row) const;

    Connection& connection_;
    QString sql_;
    QStringList paramNames_;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* inputMetadata_ = nullptr;
    Firebird::IMessageMetadata* outputMetadata_ = nullptr;
    std::vector<Column> columns_;
    QByteArray outputBuffer_;
    unsigned type_ = 0;
    qint64 affected_ = 0;
    quint64 preparation_ = 0;
};

// Reads a whole blob.
QByteArray readBlob(Connection& connection, Transaction& transaction, const ISC_QUAD& id);

// Resolves a fetched value that still holds a blob id.
QVariant resolveBlob(Connection& connection, Transaction& transaction, const QVariant& value);

}  // namespace db::detail

Q_DECLARE_METATYPE(db::detail::BlobId)
