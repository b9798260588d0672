#pragma once

#include <QDate>
#include <QDialog>

#include <optional>
#include <utility>

class QDateEdit;

// "Please select your date range...": the period of the items report, the
// registrations by referral and the monthly statistics report.
class TfrmDatePicker : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDatePicker(QWidget* parent = nullptr);

    QDateEdit* DateTimePicker1 = nullptr;  // "Start Date"
    QDateEdit* DateTimePicker2 = nullptr;  // "End Date:"
    // The two dates, set when the window closes (by OK or Cancel).
    QDate StartDate;
    QDate EndDate;

    // Asks for a period; the dates chosen, or nothing after Cancel.
    static std::optional<std::pair<QDate, QDate>> choosePeriod(QWidget* parent);

    // OK: refused while the end date is before the start date.
    void accept() override;
    void done(int result) override;
};
