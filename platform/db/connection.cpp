#include "platform/db/connection.h"

#include "platform/db/callwatch.h"
#include "platform/db/fbapi.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"

#include <QDebug>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>

namespace db {

using namespace Firebird;

namespace {

// The parameter block of an attachment or a creation.
std::pair<IXpbBuilder*, bool> buildDpb(fb::Status* st, const QString& name, const QString& user,
                                       const QString& password, int connectTimeout = 0)
{
    IXpbBuilder* dpb = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    if (!user.isEmpty())
        dpb->insertString(st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty())
        dpb->insertString(st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    const bool remote = Connection::isRemote(name);
    // A bare path always means this process's own engine, even when a
    // server runs on this computer; a host name always means a server, so a
    // failure reports the network's own error.
    dpb->insertString(st, isc_dpb_config, remote ? "Providers=Remote" : "Providers=Engine12");
    if (remote && connectTimeout > 0)
        dpb->insertInt(st, isc_dpb_connect_timeout, connectTimeout);
    return {dpb, remote};
}

// Runs `use` with the dispatcher and the parameter block, releasing both
// whatever happens.
template <class F>
IAttachment* withProvider(fb::Status* st, IXpbBuilder* dpb, F&& use)
{
    IProvider* provider = fb::master()->getDispatcher();
    const auto release = qScopeGuard([&] {
        provider->release();
        dpb->dispose();
    });
    return use(provider);
}

// The link to the server is gone: the network's errors, and the server's
// word that it ended the attachment.
bool isLinkFailure(const Error& error)
{
    for (const intptr_t code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                                isc_conn_lost, isc_att_shutdown, isc_shutdown, isc_net_server_shutdown}) {
        if (error.hasGdsCode(code))
            return true;
    }
    return false;
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    try {
        close();
    } catch (const Error& e) {
        qWarning() << "closing the database failed:" << e.message();
    }
}

bool Connection::isRemote(const QString& databaseName)
{
    // "host:path" or "host/port:path"; a drive letter ("C:") is not a host.
    static const QRegularExpression hostPart(QStringLiteral("^[^:/\\\\]{2,}(/[A-Za-z0-9_]+)?:"));
    return hostPart.match(databaseName).hasMatch();
}

void Connection::open()
{
    if (connected())
        return;
    if (databaseName_.trimmed().isEmpty())
        throw Error(QStringLiteral("No database name was given."));
    fb::call([&](fb::Status* st) {
        IXpbBuilder* dpb = buildDpb(st, databaseName_, userName_, password_, connectTimeout_).first;
        attachment_ = withProvider(st, dpb, [&](IProvider* provider) {
            return provider->attachDatabase(st, databaseName_.toUtf8().constData(), dpb->getBufferLength(st),
                                            dpb->getBuffer(st));
        });
    });
    link_ = attachment_;
    remote_ = isRemote(databaseName_);
    if (afterConnect) {
        try {
            afterConnect();
        } catch (...) {
            // A practice half prepared for work is not connected.
            try {
                close();
            } catch (const Error&) {
            }
            throw;
        }
    }
}

void Connection::close()
{
    if (!connected())
        return;
    if (beforeDisconnect)
        beforeDisconnect();
    // Clients remove themselves while closing; work on a copy.
    const std::vector<ConnectionClient*> clients = clients_;
    for (ConnectionClient* client : clients) {
        if (std::find(clients_.begin(), clients_.end(), client) != clients_.end())
            client->connectionClosing();
    }
    if (statementCache_)
        statementCache_->clear(lost());
    IAttachment* attachment = attachment_;
    attachment_ = nullptr;
    const bool toldLost = lost();
    try {
        fb::callOn(*this, [&](fb::Status* st) { attachment->detach(st); });
    } catch (const Error&) {
        // The attachment is gone either way (a dead network link).
        attachment->release();
        forgetLink();
        if (afterDisconnect)
            afterDisconnect();
        // A loss already told: closing is what its owner was asked to do.
        if (toldLost)
            return;
        throw;
    }
    forgetLink();
    if (afterDisconnect)
        afterDisconnect();
}

void Connection::forgetLink()
{
    link_ = nullptr;
    loss_.reset();
}

bool Connection::lost() const { return loss_ != nullptr; }

void Connection::throwIfLost() const
{
    if (loss_)
        throw *loss_;
}

bool Connection::callStarts()
{
    if (callTimeout_ <= 0 || !remote_)
        return false;
    if (!watch_)
        watch_ = std::make_unique<detail::CallWatch>([this] { abortLink(); });
    watch_->callStarts(std::chrono::seconds(callTimeout_));
    return true;
}

bool Connection::callEnds() { return watch_->callEnds(); }

Error Connection::callFailed(const Error& error, bool gaveUp)
{
    if (loss_)
        return *loss_;
    if (!gaveUp && !isLinkFailure(error))
        return error;
    loss_ = std::make_unique<Error>(Error::connectionLost(error, gaveUp ? callTimeout_ : 0));
    qWarning() << "the connection to" << databaseName_ << "was lost:" << error.message();
    if (onConnectionLost)
        onConnectionLost(*loss_);
    return *loss_;
}

void Connection::abortLink()
{
    // Closes this end of the link at once, whatever the server does; the
    // call waiting on it fails with a network error.
    if (IAttachment* attachment = link_) {
        try {
            fb::call([&](fb::Status* st) { attachment->cancelOperation(st, fb_cancel_abort); });
        } catch (const Error& e) {
            qWarning() << "giving up the call to the server:" << e.message();
        }
    }
}

void Connection::cancelOperation()
{
    IAttachment* attachment = attachment_;
    if (!attachment)
        return;
    try {
        fb::call([&](fb::Status* st) { attachment->cancelOperation(st, fb_cancel_raise); });
    } catch (const Error& e) {
        // Nothing was running, or it ended meanwhile.
        qDebug() << "cancelling the running statement:" << e.message();
    }
}

void Connection::checkConnected() const
{
    if (!connected())
        throw Error(QStringLiteral("The database is not connected."));
}

void Connection::createDatabase(const QString& databaseName, const QString& userName,
                                const QString& password, int pageSize)
{
    fb::call([&](fb::Status* st) {
        IXpbBuilder* dpb = buildDpb(st, databaseName, userName, password).first;
        dpb->insertInt(st, isc_dpb_page_size, pageSize);
        dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
        IAttachment* attachment = withProvider(st, dpb, [&](IProvider* provider) {
            return provider->createDatabase(st, databaseName.toUtf8().constData(), dpb->getBufferLength(st),
                                            dpb->getBuffer(st));
        });
        attachment->detach(st);
    });
}

void Connection::addClient(ConnectionClient* client)
{
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void Connection::removeClient(ConnectionClient* client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

detail::StatementCache& Connection::statementCache()
{
    if (!statementCache_)
        statementCache_ = std::make_unique<detail::StatementCache>();
    return *statementCache_;
}

namespace {

void (*engineSignalRequested)() = nullptr;

int refuseShutdownOnSignal(const int reason, const int, void*)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    if (engineSignalRequested)
        engineSignalRequested();
    return 1;  // not zero: the shutdown is refused and the attachments stay open
}

}  // namespace

void handleEngineSignalsWith(void (*requested)())
{
    engineSignalRequested = requested;
    ISC_STATUS_ARRAY status = {};
    if (fb_shutdown_callback(status, refuseShutdownOnSignal, fb_shut_confirmation, nullptr) != 0)
        qWarning("the database engine's signal handling could not be taken over");
}

}  // namespace db
