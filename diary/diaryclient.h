#pragma once

// "Kestrix Client Entry Form": a new client added from the diary's booking
// menu, with just what reception knows on the telephone.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class Tfrmdiaryclient : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmdiaryclient(QWidget* parent = nullptr);

    QLineEdit* Title = nullptr;
    QLineEdit* First = nullptr;
    QLineEdit* Middle = nullptr;
    QLineEdit* Surname = nullptr;
    QLineEdit* Add1 = nullptr;
    QLineEdit* Add2 = nullptr;
    QLineEdit* Add3 = nullptr;
    QLineEdit* Add4 = nullptr;
    QLineEdit* Postcode = nullptr;
    QLineEdit* Tel = nullptr;
    QPushButton* SaveButton = nullptr;  // "Save client and add to diary"

    // Outputs.
    bool Saved = false;
    int NewAccount = 0;
    QString NewFirst;
    QString NewSurname;

    void SaveClick();

private:
    db::Transaction IBTransaction1;
    db::Query newaccount;
    db::Query addclient;
};
