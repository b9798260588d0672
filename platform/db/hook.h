#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {

// A dataset's hook (beforePost, afterScroll, ...): the handler of the
// dataset's owner, set with `=`, and handlers that others chain with add(),
// called after it in the order added.
//
// Shared datasets (the data modules' client, invoices, payments, lookups)
// are watched by many windows. A window never assigns such a hook: it
// chains its own handler with add(this, ...), which goes when the window
// goes, and the module's own handler stays. Assigning a handler to a hook
// that has one already throws std::logic_error, so that a replaced handler
// shows up at once instead of as a module that silently stopped working.
//
//     Patient_search.afterScroll = [this](db::Query& q) { ... };     // the module's own
//     DataModule2->Patient_search.afterScroll.add(this, [this](db::Query& q) { ... });  // a window
//
// A before-hook's handler may throw db::Abort to stop the action; the
// handlers after it are then not called.
template <class... Args>
class Hook {
public:
    using Handler = std::function<void(Args...)>;

    Hook() = default;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    // Sets the owner's handler; an empty one clears it.
    Hook& operator=(Handler handler)
    {
        if (handler && own_)
            throw std::logic_error(
                "a dataset hook already has its owner's handler: chain another with add() instead of replacing it");
        own_ = std::move(handler);
        return *this;
    }
    Hook& operator=(std::nullptr_t)
    {
        own_ = nullptr;
        return *this;
    }

    // Chains `handler` after the owner's for as long as `context` lives
    // (nullptr: until removed). The id is for remove().
    int add(QObject* context, Handler handler)
    {
        std::erase_if(chained_, [](const Chained& c) { return !c.alive(); });
        chained_.push_back({++lastId_, context != nullptr, QPointer<QObject>(context), std::move(handler)});
        return lastId_;
    }
    void remove(int id)
    {
        for (auto it = chained_.begin(); it != chained_.end(); ++it) {
            if (it->id == id) {
                chained_.erase(it);
                return;
            }
        }
    }
    // Clears the owner's handler and every chained one.
    void clear()
    {
        own_ = nullptr;
        chained_.clear();
    }

    explicit operator bool() const
    {
        if (own_)
            return true;
        for (const Chained& c : chained_) {
            if (c.alive())
                return true;
        }
        return false;
    }

    void operator()(Args... args) const
    {
        if (own_)
            own_(args...);
        if (chained_.empty())
            return;
        // A handler may chain or remove others while it runs.
        const std::vector<Chained> chained = chained_;
        for (const Chained& c : chained) {
            if (c.alive())
                c.handler(args...);
        }
    }

private:
    struct Chained {
        int id;
        bool hasContext;
        QPointer<QObject> context;
        Handler handler;
        bool alive() const { return handler && (!hasContext || !context.isNull()); }
    };

    Handler own_;
    std::vector<Chained> chained_;
    int lastId_ = 0;
};

}  // namespace db
