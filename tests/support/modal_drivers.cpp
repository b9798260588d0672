#include "modal_drivers.h"

#include <QDialog>

namespace kxtest {

namespace {

QString classOf(const QDialog& dialog)
{
    return QString::fromLatin1(dialog.metaObject()->className());
}

// Every test process starts with drivers for no window, so that a modal
// window no test prepared for fails that test instead of waiting for a click.
ModalDrivers undrivenWindowsFail;

}  // namespace

ModalDrivers::ModalDrivers()
    : previous_(ui::setModalRunner([this](QDialog& dialog) { return run(dialog); }))
{
}

ModalDrivers::~ModalDrivers()
{
    ui::setModalRunner(previous_);
}

ModalDrivers& ModalDrivers::on(const QString& windowClass, Driver driver)
{
    drivers_[windowClass] = std::move(driver);
    return *this;
}

int ModalDrivers::run(QDialog& dialog)
{
    const QString windowClass = classOf(dialog);
    const auto found = drivers_.find(windowClass);
    if (found == drivers_.end()) {
        fail_(QStringLiteral("No modal driver registered for window class %1").arg(windowClass));
        return QDialog::Rejected;
    }

    shown_ << windowClass;
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    found->second(dialog);
    if (dialog.isVisible()) {
        fail_(QStringLiteral("The driver of %1 left the window open").arg(windowClass));
        dialog.hide();
        dialog.setResult(QDialog::Rejected);
    }
    return dialog.result();
}

}  // namespace kxtest
