/*
 * Starts and ends Firebird transactions, and settles the datasets that depend on them. Ending one
 * first posts or cancels the pending edits of its bound queries, then closes them, then commits or
 * rolls back the handle; a null handle means not active. When a commit at destruction or
 * disconnect fails, a quiet rollback takes its place. Objects that name a transaction hold a plain
 * pointer, checked against the set of live transactions at first use and cleared when the
 * transaction is destroyed. The unit-of-work helpers at the end build on this, adding the message
 * and the reopening of lists.
 */
#include "platform/db/transaction.h"

#include "platform/db/fbapi.h"
#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/ui/dialogs.h"

#include <QDebug>
#include <QScopeGuard>

#include <exception>

#include <algorithm>
#include <unordered_set>

namespace db {

using namespace Firebird;

namespace {

// The transactions that exist, so that one named and gone before its first
// use is not used.
std::unordered_set<const Transaction*>& liveTransactions()
{
    // Built inside the first Transaction's constructor, so it also outlives transactions with
    // static storage.
    static std::unordered_set<const Transaction*> live;
    return live;
}

Transaction::ImplicitEnd implicitEnd = Transaction::ImplicitEnd::Commit;

}  // namespace

void Transaction::setImplicitEnd(ImplicitEnd end) { implicitEnd = end; }

Transaction::Transaction(Connection& connection)
    : connection_(connection), uncaughtAtStart_(std::uncaught_exceptions())
{
    connection_.addClient(this);
    liveTransactions().insert(this);
}

Transaction::~Transaction()
{
    try {
        // Comparing counts, not testing for any exception, lets a transaction created during
        // unwinding still commit: made at count 1 and destroyed at 1 it commits, destroyed at 2 it
        // rolls back.
        if (active())
            end(implicitEnd == ImplicitEnd::Commit && std::uncaught_exceptions() <= uncaughtAtStart_);
    } catch (const std::exception& e) {
        qWarning() << "ending a transaction at its destruction failed, rolling back:" << errorText(e);
        rollbackQuietly();
    }
    // The loop runs over a copy, so a query that unbinds itself during the call does not disturb
    // it.
    for (Query* query : std::vector<Query*>(bound_))
        query->transactionGone(this);
    // Whoever names it must not use it any more.
    for (TransactionUser* user : std::vector<TransactionUser*>(users_))
        user->transactionGone(this);
    // Otherwise namedOrDefault() would hand out a reference to a destroyed object.
    if (connection_.defaultTransaction() == this)
        connection_.setDefaultTransaction(nullptr);
    connection_.removeClient(this);
    // A user that named this transaction but never used it is not in users_; it learns of the end
    // from this set.
    liveTransactions().erase(this);
}

void Transaction::start()
{
    if (active())
        throw Error(QStringLiteral("The transaction is already active."));
    connection_.checkConnected();
    fb::callOn(connection_, [&](fb::Status* st) {
        // With the defaults the block reads write, read_committed, rec_version, nowait.
        IXpbBuilder* tpb = fb::util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(st, readOnly_ ? isc_tpb_read : isc_tpb_write);
        if (isolation_ == Isolation::Snapshot) {
            tpb->insertTag(st, isc_tpb_concurrency);
        } else {
            tpb->insertTag(st, isc_tpb_read_committed);
            tpb->insertTag(st, isc_tpb_rec_version);
        }
        tpb->insertTag(st, wait_ ? isc_tpb_wait : isc_tpb_nowait);
        for (const QString& table : protectedTables_) {
            // The lock mode applies to the table named just before it, so the two must stay
            // together.
            tpb->insertString(st, isc_tpb_lock_write, checkedIdentifier(table).toUtf8().constData());
            tpb->insertTag(st, isc_tpb_protected);
        }
        try {
            // When the start throws, handle_ stays null and the transaction counts as not active.
            handle_ = connection_.handle()->startTransaction(st, tpb->getBufferLength(st),
                                                             tpb->getBuffer(st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
    });
}

void Transaction::ensureStarted()
{
    if (!active())
        start();
}

void Transaction::closeBoundDatasets()
{
    for (Query* query : std::vector<Query*>(bound_))
        query->close();
}

void Transaction::commit() { end(true); }

void Transaction::rollback() { end(false); }

bool Transaction::hasPendingEdits() const
{
    return std::any_of(bound_.begin(), bound_.end(), [](const Query* q) { return q->hasPendingEdits(); });
}

void Transaction::postPendingEdits()
{
    // A post can run hooks that close other queries, so each pointer from the copy is looked up in
    // bound_ before it is used. If the second of three refuses, the first is already posted within
    // the still active transaction and the third is untouched.
    for (Query* query : std::vector<Query*>(bound_)) {
        if (std::find(bound_.begin(), bound_.end(), query) == bound_.end())
            continue;  // closed by another's hook meanwhile
        if (query->hasPendingEdits()) {
            if (!query->post())
                throw Abort();
        } else {
            query->cancel();  // an untouched new row, or an edit that changed nothing
        }
    }
}

void Transaction::cancelPendingEdits()
{
    for (Query* query : std::vector<Query*>(bound_)) {
        if (std::find(bound_.begin(), bound_.end(), query) != bound_.end())
            query->cancel();
    }
}

void Transaction::end(bool commit)
{
    if (ending_)
        return;
    if (!active())
        throw Error(QStringLiteral("The transaction is not active."));
    // Set before any query is touched, because their hooks may call commit() or rollback() again.
    // The guard clears it on a throw too, so the end can be tried again.
    ending_ = true;
    const auto done = qScopeGuard([this] { ending_ = false; });
    if (commit)
        postPendingEdits();
    else
        cancelPendingEdits();
    // Comes after the edits are settled, since posting needs the datasets open, and before the
    // handle ends, since their cursors belong to it.
    closeBoundDatasets();
    // rollbackQuietly() does not look at ending_, so a hook that reaches it may have let the
    // handle go already.
    if (!handle_)
        return;
    // If this throws, handle_ is kept and the transaction stays active for a rollback, though its
    // datasets are closed by now.
    fb::callOn(connection_, [&](fb::Status* st) { commit ? handle_->commit(st) : handle_->rollback(st); });
    handle_ = nullptr;  // a successful end releases the interface
}

void Transaction::bind(Query* query)
{
    if (std::find(bound_.begin(), bound_.end(), query) == bound_.end())
        bound_.push_back(query);
}

void Transaction::unbind(Query* query)
{
    bound_.erase(std::remove(bound_.begin(), bound_.end(), query), bound_.end());
}

void Transaction::addUser(TransactionUser* user)
{
    if (std::find(users_.begin(), users_.end(), user) == users_.end())
        users_.push_back(user);
}

void Transaction::removeUser(TransactionUser* user)
{
    users_.erase(std::remove(users_.begin(), users_.end(), user), users_.end());
}

void Transaction::connectionClosing()
{
    if (!active())
        return;
    if (implicitEnd == ImplicitEnd::Rollback) {
        rollbackQuietly();
        return;
    }
    try {
        commit();
    } catch (const std::exception& e) {
        qWarning() << "committing at disconnect failed, rolling back:" << errorText(e);
        rollbackQuietly();
    }
}

// Unlike end(), does nothing when the transaction is not active, so it can be called again after a
// failure has been handled.
void Transaction::rollbackQuietly()
{
    if (!handle_)
        return;
    cancelPendingEdits();
    closeBoundDatasets();
    try {
        fb::callOn(connection_, [&](fb::Status* st) { handle_->rollback(st); });
    } catch (const Error&) {
        // The server did not take the rollback, for instance over a lost connection. Releasing the
        // interface still leaves the transaction inactive.
        handle_->release();
    }
    handle_ = nullptr;
}

// ---------------------------------------------------------------- users

TransactionUser::~TransactionUser()
{
    // known_ means this object is registered with a transaction seen alive. Without it the pointer
    // may be stale and must not be followed.
    if (named_ && known_)
        named_->removeUser(this);
}

void TransactionUser::transactionGone(Transaction* transaction)
{
    if (named_ != transaction)
        return;
    named_ = nullptr;
    known_ = false;
    // Remembers that a transaction was given, so later work throws instead of slipping into the
    // connection's default one.
    lost_ = true;
}

void TransactionUser::nameTransaction(Transaction* transaction)
{
    if (named_ && known_)
        named_->removeUser(const_cast<TransactionUser*>(this));
    // Only stored here; whether it still exists is checked at first use. Null selects the default
    // transaction and also clears an earlier loss.
    named_ = transaction;
    known_ = false;
    lost_ = false;
}

Transaction& TransactionUser::namedOrDefault(const Connection& connection, const char* what) const
{
    // First use after naming: a live transaction gets this object as a user and will report its
    // end. If T was named and destroyed before this point, the set lacks it and the call throws,
    // even when the connection has a default.
    if (named_ && !known_) {
        if (liveTransactions().count(named_)) {
            named_->addUser(const_cast<TransactionUser*>(this));
            known_ = true;
        } else {
            named_ = nullptr;
            lost_ = true;
        }
    }
    if (named_)
        return *named_;
    if (lost_)
        throw Error(QStringLiteral("The %1 has no transaction: the one it was given has ended.").arg(QLatin1String(what)));
    if (connection.defaultTransaction())
        return *connection.defaultTransaction();
    throw Error(QStringLiteral("The %1 has no transaction.").arg(QLatin1String(what)));
}

// ---------------------------------------------------------------- units of work

QString errorText(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const Error*>(&error))
        return db->userText();
    return QString::fromUtf8(error.what());
}

TransactionScope::TransactionScope(Transaction& transaction, std::function<void()> reopen)
    : transaction_(transaction), reopen_(std::move(reopen))
{
}

TransactionScope::~TransactionScope()
{
    if (dismissed_)
        return;
    // Must come before the reopen, as a rollback closes the datasets. After fail() the handle is
    // already gone and this does nothing.
    if (!committed_)
        transaction_.rollbackQuietly();
    if (!reopen_)
        return;
    try {
        reopen_();
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        ui::dialogs().info(errorText(e));
    }
}

void TransactionScope::commit()
{
    // A transaction that was never started counts as committed. When the commit throws, committed_
    // stays false and the destructor rolls back.
    if (transaction_.active())
        transaction_.commit();
    committed_ = true;
}

void TransactionScope::fail(const std::exception& error)
{
    if (!dynamic_cast<const Abort*>(&error))
        ui::dialogs().info(errorText(error));
    transaction_.rollbackQuietly();
}

bool runInTransaction(Transaction& transaction, const std::function<void()>& work,
                      const std::function<void()>& reopen)
{
    TransactionScope scope(transaction, reopen);
    try {
        work();
        scope.commit();
    } catch (const std::exception& e) {
        scope.fail(e);
    }
    // Read before the scope's destructor runs the reopen, so a failing reopen does not change the
    // result.
    return scope.committed();
}

bool commitAndReopen(Transaction& transaction, const std::function<void()>& reopen)
{
    // The work is empty because the edits are already pending or posted; the scope's commit does
    // the rest.
    return runInTransaction(transaction, [] {}, reopen);
}

}  // namespace db
