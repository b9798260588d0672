/*
 * Asks for a start and an end date in a modal dialog. choosePeriod runs it: OK goes through
 * accept, which lets the dialog close only if checkPeriod agrees, and closing goes through done,
 * which copies the dates from the boxes into StartDate and EndDate. choosePeriod then returns that
 * pair.
 */
#include "accounts/datepicker.h"

#include "accounts/dateselect.h"
#include "platform/ui/modal.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <optional>

TfrmDatePicker::TfrmDatePicker(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Please select your date range..."));
    DateTimePicker1 = periodDateEdit(QDate::currentDate());
    DateTimePicker2 = periodDateEdit(QDate::currentDate());
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Start Date"), DateTimePicker1);
    form->addRow(QStringLiteral("End Date:"), DateTimePicker2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmDatePicker::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmDatePicker::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TfrmDatePicker::accept()
{
    if (checkPeriod(*DateTimePicker1, *DateTimePicker2))
        QDialog::accept();
}

// QDialog's accept and reject both end here, so the dates are also set after Cancel; only the
// result tells the two apart, which is why choosePeriod tests it.
void TfrmDatePicker::done(int result)
{
    StartDate = DateTimePicker1->date();
    EndDate = DateTimePicker2->date();
    QDialog::done(result);
}

std::optional<std::pair<QDate, QDate>> TfrmDatePicker::choosePeriod(QWidget* parent)
{
    TfrmDatePicker picker(parent);
    if (ui::execModal(picker) != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(picker.StartDate, picker.EndDate);
}
