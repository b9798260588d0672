#pragma once

#include "platform/db/connection.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace db {

// Listens for database events (POST_EVENT) on a connection. Deliveries reach
// onEvent on the thread that owns the alerter (the GUI thread).
class EventAlerter : public QObject {
    Q_OBJECT

public:
    explicit EventAlerter(Connection& connection, QObject* parent = nullptr);
    ~EventAlerter() override;

    void setEvents(const QStringList& names);
    const QStringList& events() const { return names_; }
    void registerEvents();
    void unregisterEvents();
    bool registered() const { return registered_; }

    std::function<void(const QString& name, int count)> onEvent;

private:
    class Client;
    struct Listener;
    void queue();
    void delivered(const QByteArray& counts);
    void deliver(const QByteArray& counts);

    Connection& connection_;
    QStringList names_;
    bool registered_ = false;
    std::shared_ptr<Listener> listener_;
    std::unique_ptr<Client> client_;
};

}  // namespace db
