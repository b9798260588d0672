#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

// "Your ISP connection information": the user's e-mail account, kept in the
// user's own settings. A box whose value was never saved shows "[Unknown]".
class TAccountInfo : public QDialog {
    Q_OBJECT

public:
    explicit TAccountInfo(QWidget* parent = nullptr);

    QLineEdit* ServerEdit = nullptr;    // "Your ISP SMTP server:"
    QLineEdit* LoginEdit = nullptr;     // "Your ISP account log in:"
    QLineEdit* AddressEdit = nullptr;   // "Your email address:"
    QLineEdit* PasswordEdit = nullptr;  // "Password:"
    QSpinBox* PortSpin = nullptr;
    QCheckBox* StartTlsCheck = nullptr;
    QCheckBox* LoginCheck = nullptr;

    // "Save": writes the boxes and closes; an error is shown and the dialog
    // stays open.
    void SaveClick();
};
