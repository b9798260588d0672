/*
 * Runs dialogs through a replaceable runner and ties the busy cursor to an object's lifetime.
 */
#include "platform/ui/modal.h"

#include "platform/ui/sessionend.h"

#include <QDialog>
#include <QGuiApplication>

#include <utility>

namespace ui {

namespace {

ModalRunner& runner()
{
    static ModalRunner installed;
    return installed;
}

}  // namespace

int execModal(QDialog& dialog)
{
    // Comes before the runner, so neither it nor the dialog's own loop starts while unattended.
    if (unattended())
        return QDialog::Rejected;
    if (runner())
        return runner()(dialog);
    return dialog.exec();
}

ModalRunner setModalRunner(ModalRunner replacement)
{
    return std::exchange(runner(), std::move(replacement));
}

BusyCursor::BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
{
    // Remembered from construction, so the destructor pops only a cursor that was pushed.
    if (shown_)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    if (shown_)
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace ui
