#pragma once

#include "core/usersecurity.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QListWidget;
class QPushButton;

// "Kestrix Security Editor": the server's users, and a tick for each right
// the one clicked holds in the practice (table SEC). Only the administrator
// opens it; it works on `practice` with the administrator's `login`.
class Tsetsecurity : public QDialog {
    Q_OBJECT

public:
    Tsetsecurity(const users::ServerLogin& login, db::Connection& practice, QWidget* parent = nullptr);

    QListWidget* UserList = nullptr;  // "Users"
    // One box per right; box n carries 2^n as its "Tag" property.
    QList<QCheckBox*> RightBoxes;
    QPushButton* SaveButton = nullptr;  // "Save Security Attributes"
    QPushButton* CloseButton = nullptr;

    void ListUsers();
    void UserListClick();
    void SaveClick();

private:
    void setupUi();
    // Ticks the boxes from the clicked user's row (adding a row when none).
    void showRights(const QString& userName);

    users::ServerLogin login_;
    users::SecurityRights rights_;
};
