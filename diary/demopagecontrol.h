#pragma once

// "Patient events, invoices and payments.": the diary's window onto the
// current client's events and account, made of the main window's own two
// pages, lent while it is open and given back when it closes. All the work
// on them is the main window's.

#include <QDialog>

class QTabWidget;

class Tfrmdemopagecontrol : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmdemopagecontrol(QWidget* parent = nullptr);
    ~Tfrmdemopagecontrol() override;

    QTabWidget* patientpagecontrol = nullptr;

protected:
    void done(int result) override;

private:
    void giveBack();

    QWidget* events_ = nullptr;
    QWidget* account_ = nullptr;
    QString eventsTitle_;
    QString accountTitle_;
    bool eventsShown_ = true;
    bool accountShown_ = true;
    int mainPage_ = 0;
};
