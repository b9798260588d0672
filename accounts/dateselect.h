#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;

// "Date Selector": the period, detail and practitioner of the practitioner
// treatments report for a period.
class TDateSelector : public QDialog {
    Q_OBJECT

public:
    explicit TDateSelector(QWidget* parent = nullptr);
    ~TDateSelector() override;

    db::Transaction IBTransaction1;
    db::Query Practitioners;  // "select * from physio order by surname"

    QDateEdit* StartDate = nullptr;
    QDateEdit* EndDate = nullptr;
    QCheckBox* DetailedReport = nullptr;
    QComboBox* Practitioner = nullptr;  // first "Select Practitioner here": every practitioner

    // The practitioner chosen; 0 for all.
    int chosenPractitioner() const;
    // "Preview": the report for the dates, the detail and the practitioner.
    void PreviewClick();

private:
    void setupUi();
    void fillPractitioners();
};

// The period a user chose in two date boxes: true when the end is not before
// the start; otherwise says so and gives the focus to the end date.
bool checkPeriod(QDateEdit& start, QDateEdit& end);
// A date box as the statistics windows show it: the short date format and a calendar.
QDateEdit* periodDateEdit(const QDate& date);
