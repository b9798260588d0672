#pragma once

// A client's appointments, past and to come, with the number, date, times and
// text of each. Opened by the diary, its "select this date" shows the chosen
// appointment's day in the diary behind it; opened anywhere else that button
// does nothing.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class TWPDiary;
namespace grid {
class DataGrid;
}

class TfrmAppointmentHistory : public QDialog {
    Q_OBJECT

public:
    // `owner`: the window it is opened from (the diary, or another).
    explicit TfrmAppointmentHistory(QWidget* owner = nullptr);
    ~TfrmAppointmentHistory() override;

    int HistoryAccount = 0;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    QLabel* Header = nullptr;
    grid::DataGrid* Grid = nullptr;
    QPushButton* SelectDateButton = nullptr;  // "Clck to select this date in the Diary."
    QPushButton* CloseButton = nullptr;

    // Readies the kept window for another opening, as a new one would be.
    void FormOpen();
    // Reads the client's appointments again (each time the window is activated).
    void FormActivate();
    void SelectDateClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void done(int result) override;

private:
    void setupUi();

    QPointer<TWPDiary> diary_;  // the diary that opened it, if one did
    bool readOnShow_ = false;
};

// Shows the history of the client of `account`, modally, for `owner`. The
// window is made once for each owner and kept while the owner lives.
void OpenAppointmentHistory(int account, QWidget* owner);
