/*
 * Turns a procedure name and a set of named values into an "execute procedure" statement with one
 * ? per input, runs it in the named or default transaction, and keeps the output row to be read by
 * name. A new name or a closing connection drops the statement and the parameter names. The next
 * run, or a question for the names, finds them again in the connection's cache or the system
 * tables and prepares anew. Values given as inputs are kept apart from the statement and survive
 * both.
 */
#include "platform/db/storedproc.h"

#include "platform/db/query.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QRegularExpression>

namespace db {

class StoredProc::Client : public ConnectionClient {
public:
    explicit Client(StoredProc& proc) : proc_(proc) {}
    // The outputs of the last run are kept, but output() throws until the names are known again.
    void connectionClosing() override
    {
        // The next practice may declare the procedure otherwise.
        proc_.statement_.reset();
        proc_.inputNames_.clear();
        proc_.outputNames_.clear();
    }

private:
    StoredProc& proc_;
};

// An identifier cannot be passed as a parameter, so it goes into the SQL text and is checked by
// pattern here. Upper case matches how the database stores unquoted names: "get_no$1" becomes
// "GET_NO$1", while "1ABC" and an empty name throw.
QString checkedIdentifier(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(name).hasMatch())
        throw Error(QStringLiteral("'%1' is not a valid name").arg(name));
    return name.toUpper();
}

StoredProc::StoredProc(Connection& connection, Transaction* transaction)
    : connection_(connection), client_(std::make_unique<Client>(*this))
{
    connection_.addClient(client_.get());
    setTransaction(transaction);
}

StoredProc::~StoredProc()
{
    // The connection must outlive this object, which still calls it here.
    statement_.reset();
    connection_.removeClient(client_.get());
}

void StoredProc::setTransaction(Transaction* transaction) { nameTransaction(transaction); }


Transaction& StoredProc::transaction() const { return namedOrDefault(connection_, "stored procedure"); }

void StoredProc::setProcedureName(const QString& name)
{
    // A bad name throws before anything is changed. The inputs set so far are kept: one the new
    // procedure lacks makes execProc() throw unless clearParams() is called first.
    name_ = checkedIdentifier(name);
    statement_.reset();
    inputNames_.clear();
    outputNames_.clear();
    outputs_.clear();
}

void StoredProc::setParam(const QString& name, const QVariant& value)
{
    // Checked here once the inputs are known, else when the procedure runs.
    if (!inputNames_.isEmpty() || !outputNames_.isEmpty())
        checkInputName(name.toUpper());
    inputs_[name.toUpper()] = value;
}

void StoredProc::checkInputName(const QString& name) const
{
    if (!inputNames_.contains(name))
        throw Error(QStringLiteral("Procedure %1 has no input %2").arg(name_, name));
}

QVariant StoredProc::param(const QString& name) const
{
    const auto it = inputs_.find(name.toUpper());
    return it == inputs_.end() ? QVariant() : it->second;
}

// Asked of the database once per procedure while the connection's metadata
// stays as it is: through a server each question is a round trip.
void StoredProc::readParameterNames(Transaction& tr)
{
    detail::StatementCache& cache = connection_.statementCache();
    if (const auto* kept = cache.procedureParameters(name_)) {
        inputNames_ = kept->inputs;
        outputNames_ = kept->outputs;
        return;
    }
    Query meta(connection_, &tr);
    // The order by number matters: inputs are bound to the ? markers by position, and output()
    // uses a name's position as the index into the output row.
    meta.setSQL(QStringLiteral(
        "select trim(rdb$parameter_name) as NAME, rdb$parameter_type as KIND "
        "from rdb$procedure_parameters where rdb$procedure_name = :PROC "
        "order by rdb$parameter_type, rdb$parameter_number"));
    meta.setParam(QStringLiteral("PROC"), name_);
    meta.open();
    bool found = false;
    for (; !meta.eof(); meta.next()) {
        found = true;
        (meta.field(QStringLiteral("KIND")).asInteger() == 0 ? inputNames_ : outputNames_)
            << meta.field(QStringLiteral("NAME")).asString();
    }
    meta.close();
    // No rows means either a procedure without parameters or no such procedure. The second query
    // tells them apart, so a missing procedure is never put in the cache.
    if (!found) {
        Query exists(connection_, &tr);
        exists.setSQL(QStringLiteral(
            "select 1 from rdb$procedures where rdb$procedure_name = :PROC"));
        exists.setParam(QStringLiteral("PROC"), name_);
        exists.open();
        if (exists.isEmpty())
            throw Error(QStringLiteral("Procedure %1 not found").arg(name_));
    }
    cache.keepProcedureParameters(name_, {inputNames_, outputNames_});
}

void StoredProc::prepare()
{
    if (statement_ && statement_->prepared())
        return;
    connection_.checkConnected();
    Transaction& tr = transaction();
    tr.ensureStarted();
    // For a procedure without parameters both lists stay empty, so each new prepare asks again and
    // the cache answers.
    if (inputNames_.isEmpty() && outputNames_.isEmpty())
        readParameterNames(tr);
    QStringList markers;
    for (int i = 0; i < inputNames_.size(); ++i)
        markers << QStringLiteral("?");
    // Inputs A and B give "execute procedure P(?,?)"; without inputs the parentheses are left out.
    QString sql = QStringLiteral("execute procedure %1").arg(name_);
    if (!markers.isEmpty())
        sql += QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    statement_ = std::make_unique<detail::Statement>(connection_, sql, inputNames_);
    statement_->prepare(tr);
}

void StoredProc::execProc()
{
    if (name_.isEmpty())
        throw Error(QStringLiteral("No procedure name was given."));
    prepare();
    // Catches names set before the inputs were known, which setParam() could not check.
    for (const auto& input : inputs_)
        checkInputName(input.first);
    // prepare() returns early for a statement still prepared, and the transaction may have ended
    // since then.
    Transaction& tr = transaction();
    tr.ensureStarted();
    outputs_.clear();
    statement_->execute(tr, [this](int, const QString& name) { return param(name); }, &outputs_);
    // Blobs are resolved while the transaction that ran the procedure is active, so output() needs
    // no database call.
    for (QVariant& v : outputs_)
        v = detail::resolveBlob(connection_, tr, v);
}

QVariant StoredProc::output(const QString& name) const
{
    const int index = outputNames_.indexOf(name.toUpper());
    if (index < 0)
        throw Error(QStringLiteral("Procedure %1 has no output %2").arg(name_, name));
    // A known output reads as null before the first run.
    return size_t(index) < outputs_.size() ? outputs_[size_t(index)] : QVariant();
}

QStringList StoredProc::inputNames()
{
    prepare();
    return inputNames_;
}

QStringList StoredProc::outputNames()
{
    prepare();
    return outputNames_;
}

qint64 nextGeneratorValue(Connection& connection, const QString& generator, Transaction* transaction)
{
    // The generator steps outside transaction control: a rollback does not give the number back,
    // so gaps are normal.
    Query q(connection, transaction);
    q.setSQL(QStringLiteral("select gen_id(%1, 1) as NEXTVALUE from rdb$database")
                 .arg(checkedIdentifier(generator)));
    q.open();
    const qint64 value = q.field(QStringLiteral("NEXTVALUE")).asInteger();
    q.close();
    return value;
}

}  // namespace db
