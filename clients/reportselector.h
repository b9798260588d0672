#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace db {
class Connection;
}

// "Clinical Notes Reports": prints any of the four reports of an episode's
// case history, in the order admission, classification, treatments,
// discharge, on screen or on the printer. The opener sets the account and
// the episode.
class TfrmReportSelector : public QDialog {
    Q_OBJECT

public:
    explicit TfrmReportSelector(QWidget* parent = nullptr);
    TfrmReportSelector(db::Connection& connection, QWidget* parent = nullptr);

    int Account = 0;
    int Episode = 0;

    QCheckBox* AdmissionCheck = nullptr;
    QCheckBox* ClassificationCheck = nullptr;
    QCheckBox* TreatmentsCheck = nullptr;
    QCheckBox* DischargeCheck = nullptr;
    QRadioButton* ScreenRadio = nullptr;
    QRadioButton* PrinterRadio = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* ExitButton = nullptr;

    void PrintClick();

private:
    db::Connection& connection_;
};

// Opens the selector for an episode, modally.
void OpenReportSelector(int account, int episode);
