#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class Tmainform;

// "Kestrix Server Security": adds a user to the server's security database
// with the login's name and password. The window closes after the attempt;
// a refusal is shown with the server's own text.
class TSecurityForm : public QDialog {
    Q_OBJECT

public:
    explicit TSecurityForm(Tmainform& main, QWidget* parent = nullptr);

    QLineEdit* UserNameEdit = nullptr;
    QLineEdit* FirstNameEdit = nullptr;
    QLineEdit* MiddleNameEdit = nullptr;
    QLineEdit* SurnameEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* ServerEdit = nullptr;
    QPushButton* AddUserButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void AddUserClick();

private:
    void setupUi();

    Tmainform& main_;
};
