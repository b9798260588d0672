#pragma once

// "Kestrix Restricted Appointments Editor": the bookable kinds of
// appointment, each with its weekdays, hours, colour and resource (or all
// resources), which the diary's booking menu offers.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QCheckBox;
class QListWidget;
class QTimeEdit;
class TSTColorsList;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

class TfrmRestrictApt : public QDialog {
    Q_OBJECT

public:
    explicit TfrmRestrictApt(QWidget* parent = nullptr);
    ~TfrmRestrictApt() override;

    db::Transaction RestrictTrans;
    db::Transaction ResourceTrans;
    db::Query RestrictApts;  // the types
    db::Query ResourcesQuery;

    db::Navigator* DBNavigator1 = nullptr;
    grid::DataGrid* TypeGrid = nullptr;      // "Appointment Caption"
    QListWidget* DaysAllowed = nullptr;      // "Days allowed", Monday .. Sunday
    QTimeEdit* TimeStart = nullptr;          // "Time start/finish"
    QTimeEdit* TimeFinish = nullptr;
    TSTColorsList* AppointmentColour = nullptr;
    QCheckBox* ApplyToAll = nullptr;
    grid::DataGrid* ResourceGrid = nullptr;  // "Select Resource"

    // The weekday bits of the ticked days (Sunday 1 .. Saturday 64).
    int TickedDays() const;

protected:
    void done(int result) override;

private:
    void setupUi();
    void setupQueries();
    // The current type shown in the day, colour and resource controls.
    void showType();
    // A change the user made to the current type.
    void changedByUser();
    void beforePost(db::Query& types);
    void afterPost();

    bool showing_ = false;
};
