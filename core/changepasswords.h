#pragma once

#include "platform/db/services.h"

#include <QDialog>

#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class Tmainform;

// "Change Passwords": the server's users, and for the one clicked its names
// and a new password. Only the administrator opens it.
class TChangePasswords : public QDialog {
    Q_OBJECT

public:
    explicit TChangePasswords(Tmainform& main, QWidget* parent = nullptr);

    QLineEdit* ServerEdit = nullptr;
    QListWidget* UserList = nullptr;  // "Select Username From List"
    QLineEdit* UserEdit = nullptr;
    QLineEdit* FirstNameEdit = nullptr;
    QLineEdit* MiddleNameEdit = nullptr;
    QLineEdit* SurnameEdit = nullptr;
    QLineEdit* NewPasswordEdit = nullptr;
    QLineEdit* ConfirmPasswordEdit = nullptr;
    QPushButton* ModifyButton = nullptr;
    QPushButton* ExitButton = nullptr;

    // Lists the server's users (on opening, and after a change).
    void ListUsers();
    void UserListClick();
    void ModifyClick();

private:
    void setupUi();
    db::Services services() const;

    Tmainform& main_;
    std::vector<db::ServerUser> users_;
};
