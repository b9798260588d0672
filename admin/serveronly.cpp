/*
 * Turns the given buttons off away from the server computer, with the first one's state keeping
 * the message from being repeated.
 */
#include "admin/serveronly.h"

#include "core/connection.h"
#include "core/main.h"
#include "platform/ui/dialogs.h"

#include <QWidget>

void RefuseOffServerComputer(const QList<QWidget*>& buttons, const QString& message)
{
    // The empty test must stand before first(), which needs an element.
    if (practice::isLocalServer(mainform->ActiveServerName) || buttons.isEmpty() || !buttons.first()->isEnabled())
        return;
    for (QWidget* button : buttons)
        button->setEnabled(false);
    ui::dialogs().info(message);
}
