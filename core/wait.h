#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The please-wait notice in the top right corner of the desktop. With
// AutoClose it closes itself 1500 ms after it was activated and then emits
// closedByItself(); the main window frees it after that (queued) signal.
class TDisplaywait : public QWidget {
    Q_OBJECT

public:
    explicit TDisplaywait(QWidget* parent = nullptr);

    QString WaitText;
    bool AutoClose = false;

    QLabel* Panel1 = nullptr;
    QTimer* Timer1 = nullptr;

    // What the window does each time it is shown (its activation).
    void FormActivate();

signals:
    void closedByItself();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    void Timer1Timer();
};
