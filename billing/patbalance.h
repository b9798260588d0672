#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The balance notice: a small borderless window the main window shows,
// without waiting, when a client who owes money or is in credit becomes
// current. It frees itself when closed.
class Tpatbalancefrm : public QDialog {
    Q_OBJECT

public:
    explicit Tpatbalancefrm(QWidget* parent = nullptr);

    double BalanceShown = 0;

    QLabel* Panel1 = nullptr;
    QPushButton* CloseButton = nullptr;

    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
};
