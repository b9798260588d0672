/*
 * Lets the user choose a period, a level of detail and a practitioner, and previews the treatments
 * report for them. The constructor builds the controls and then fills the practitioner list from
 * the database; PreviewClick checks the period and copies the choices into a new report. The two
 * free functions are shared with the date range dialog, so both apply the same rule to a period
 * and show dates alike.
 */
#include "accounts/dateselect.h"

#include "accounts/dailypractitionertreats.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

bool checkPeriod(QDateEdit& start, QDateEdit& end)
{
    // A period of a single day, with both dates equal, is accepted.
    if (end.date() >= start.date())
        return true;
    ui::dialogs().info(QStringLiteral("The end date is before the start date. Please choose an end date on or after ") +
                       ui::formatDate(start.date()) + QLatin1Char('.'));
    end.setFocus();
    return false;
}

// The box has no parent yet; the caller has to put it in a layout, which gives it an owner.
QDateEdit* periodDateEdit(const QDate& date)
{
    auto* edit = new QDateEdit(date);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(ui::shortDateFormat());
    return edit;
}

// Practitioners takes the address of IBTransaction1, so the transaction must stay declared first.
// setupUi comes before fillPractitioners because the latter adds to the combo box made there.
TDateSelector::TDateSelector(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), Practitioners(DataModule2->IBDatabase1, &IBTransaction1)
{
    IBTransaction1.setReadOnly(true);
    Practitioners.setSQL(QStringLiteral("select * from physio order by surname"));
    setupUi();
    fillPractitioners();
}

TDateSelector::~TDateSelector() = default;

void TDateSelector::setupUi()
{
    setWindowTitle(QStringLiteral("Date Selector"));
    StartDate = periodDateEdit(QDate::currentDate());
    EndDate = periodDateEdit(QDate::currentDate());
    DetailedReport = new QCheckBox(QStringLiteral("Detailed Report"));
    DetailedReport->setChecked(true);
    Practitioner = new QComboBox;
    // The 0 stored with this entry is what chosenPractitioner returns for all practitioners.
    Practitioner->addItem(QStringLiteral("Select Practitioner here"), 0);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Start Date:"), StartDate);
    form->addRow(QStringLiteral("End Date:"), EndDate);
    form->addRow(QString(), DetailedReport);
    form->addRow(QStringLiteral("Practitioner"), Practitioner);
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    preview->setDefault(true);
    connect(preview, &QPushButton::clicked, this, &TDateSelector::PreviewClick);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(preview);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TDateSelector::fillPractitioners()
{
    try {
        for (Practitioners.open(); !Practitioners.eof(); Practitioners.next()) {
            QStringList name;
            // Blank parts are left out before joining, so no double spaces appear: "Dr", "" and
            // "Lee" give "Dr Lee".
            for (const char* field : {"TITLE", "FIRST", "SURNAME"}) {
                const QString part = Practitioners.field(QLatin1String(field)).asString().trimmed();
                if (!part.isEmpty())
                    name << part;
            }
            Practitioner->addItem(name.join(QLatin1Char(' ')), Practitioners.field(QStringLiteral("PHYNUMBER")).value());
        }
        // The names are now in the combo box, so the transaction need not stay open while the
        // window does. If reading fails, the entries already added remain and the message is
        // shown.
        IBTransaction1.commit();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

int TDateSelector::chosenPractitioner() const
{
    // The stored PHYNUMBER of the current entry; toInt also gives 0 when there is no current
    // entry.
    return Practitioner->currentData().toInt();
}

void TDateSelector::PreviewClick()
{
    if (!checkPeriod(*StartDate, *EndDate))
        return;
    // A new report for each click, so nothing carries over from an earlier preview, and the window
    // stays open for another choice.
    TselectedTreatsbyPrac report(DataModule2->IBDatabase1);
    report.StartDate = StartDate->date();
    report.EndDate = EndDate->date();
    report.Detailed = DetailedReport->isChecked();
    report.Practitioner = chosenPractitioner();
    report.Preview(this);
}
