#pragma once

#include <QList>
#include <QString>

class QWidget;

// Backups and restores run on the computer with the database server. On any
// other computer this disables `buttons` and says `message`, once: when the
// first button is still enabled.
void RefuseOffServerComputer(const QList<QWidget*>& buttons, const QString& message);
