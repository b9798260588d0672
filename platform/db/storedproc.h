#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace db {

class Transaction;
namespace detail {
class Statement;
}

// An executable stored procedure called by name with named inputs; its
// outputs are read by name after execProc(). Inputs not set are null; an
// input the procedure does not have is an error (a misspelt name would
// otherwise run the procedure with a null). Selectable procedures are read
// with a Query ("select * from P(:A)").
class StoredProc : public TransactionUser {
public:
    explicit StoredProc(Connection& connection, Transaction* transaction = nullptr);
    ~StoredProc() override;
    StoredProc(const StoredProc&) = delete;
    StoredProc& operator=(const StoredProc&) = delete;

    void setProcedureName(const QString& name);
    const QString& procedureName() const { return name_; }
    void setTransaction(Transaction* transaction);
    // Throws db::Error when it has none (its own was destroyed, or none was
    // given and the connection has no default one).
    Transaction& transaction() const;

    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { inputs_.clear(); }

    void execProc();
    QVariant output(const QString& name) const;
    QStringList inputNames();
    QStringList outputNames();

private:
    class Client;
    void prepare();
    void readParameterNames(Transaction& tr);
    void checkInputName(const QString& name) const;

    Connection& connection_;

    QString name_;
    std::map<QString, QVariant> inputs_;
    std::unique_ptr<detail::Statement> statement_;
    QStringList inputNames_;
    QStringList outputNames_;
    std::vector<QVariant> outputs_;
    std::unique_ptr<Client> client_;
};

// The next value of generator `generator` (GEN_ID(generator, 1)).
qint64 nextGeneratorValue(Connection& connection, const QString& generator, Transaction* transaction = nullptr);

// Throws unless `name` is a plain SQL identifier (letters, digits, _ and $).
QString checkedIdentifier(const QString& name);

}  // namespace db
