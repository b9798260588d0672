/*
 * Builds the options dialog in code, fills it from the user's stored settings and gives the
 * choices back as slot numbers. The hours are stored as slots, so the constructor turns them into
 * times with the stored interval, while the getters turn the times back with the interval now in
 * the spin box. The getters read the widgets directly and nothing here writes a setting, so the
 * caller has to fetch the values while the dialog object still exists.
 */
#include "diary/diaryopts.h"

#include "core/main.h"
#include "diary/diarysettings.h"
#include "diary/diarytime.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Text that is no whole number, the empty text included, gives nothing, so a stored 0 stays
// distinct from an absent value.
std::optional<int> storedWhole(const settings::UserSettings& key, const QString& name)
{
    bool ok = false;
    const int value = key.readString(name).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

TfrmDiaryOpts::TfrmDiaryOpts(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDiaryOpts"));
    setWindowTitle(QStringLiteral("Kestrix Diary Options"));
    ClinicStart = new QTimeEdit;
    ClinicFinish = new QTimeEdit;
    for (QTimeEdit* edit : {ClinicStart, ClinicFinish})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    SessionLength = new QSpinBox;
    SessionLength->setRange(5, 60);
    SessionLength->setSuffix(QStringLiteral(" minutes"));
    ShowFooter = new QCheckBox(QStringLiteral("Show footer completion?"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Clinic Start Time:"), ClinicStart);
    form->addRow(QStringLiteral("Clinic Finish Time:"), ClinicFinish);
    form->addRow(QStringLiteral("Session length"), SessionLength);
    form->addRow(ShowFooter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Diary_setup.htm"));
    const settings::UserSettings key;
    // The slots were counted in the stored interval, so that value converts them, not the spin
    // box's, which is held to 5 to 60. With 30, a stored 18 becomes minute 540 and shows as 09:00.
    const int interval = storedWhole(key, QStringLiteral("Diary Interval")).value_or(30);
    SessionLength->setValue(interval);
    const auto first = storedWhole(key, QStringLiteral("DiaryStart"));
    const auto last = storedWhole(key, QStringLiteral("DiaryEnd"));
    ClinicStart->setTime(diarytime::toTime(first ? SlotToTime(*first, interval) : 8 * 60));
    ClinicFinish->setTime(diarytime::toTime(last ? SlotToTime(*last, interval) : 20 * 60));
    ShowFooter->setChecked(key.readBool(QStringLiteral("showfooter"), true));
}

int TfrmDiaryOpts::Interval() const { return SessionLength->value(); }

// Rounds to the nearest slot: 09:10 with 30 minutes is 550 / 30 = 18.33, so slot 18, which reads
// back as 09:00.
int TfrmDiaryOpts::FirstSlot() const { return TimeToSlot(diarytime::fromTime(ClinicStart->time()), Interval()); }

int TfrmDiaryOpts::LastSlot() const { return TimeToSlot(diarytime::fromTime(ClinicFinish->time()), Interval()); }

// Both accept() and reject() end here, so one check covers every way of confirming. Returning
// without calling the base class keeps the dialog open with its entries; Cancel skips the check.
void TfrmDiaryOpts::done(int result)
{
    if (result == QDialog::Accepted && ClinicFinish->time() <= ClinicStart->time()) {
        ui::dialogs().info(QStringLiteral("The finish time must be after the start time."));
        return;
    }
    QDialog::done(result);
}
