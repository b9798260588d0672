#pragma once

#include "scripted_dialogs.h"

#include "platform/ui/modal.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QDialog;

namespace kxtest {

// Drives the modal windows a flow opens, one driver per window class (the
// class name, as "TLog_In"). The window is shown without a modal loop and
// handed to its driver, which fills it in and closes it with accept(),
// reject() or done(); execModal() then returns its result. Installs itself
// for its lifetime. A window it has no driver for fails the test at once,
// naming its class, and is rejected without being shown.
class ModalDrivers {
public:
    using Driver = std::function<void(QDialog&)>;

    ModalDrivers();
    ~ModalDrivers();
    ModalDrivers(const ModalDrivers&) = delete;
    ModalDrivers& operator=(const ModalDrivers&) = delete;

    ModalDrivers& on(const QString& windowClass, Driver driver);
    // Class names of the windows shown through these drivers, in order.
    const QStringList& shown() const { return shown_; }

    void setFailureHandler(FailureHandler handler) { fail_ = std::move(handler); }

private:
    int run(QDialog& dialog);

    std::map<QString, Driver> drivers_;
    QStringList shown_;
    FailureHandler fail_ = failTest;
    ui::ModalRunner previous_;
};

}  // namespace kxtest
