/*
 * Offers one check box per optional page and keeps the choices in the user's settings. The table
 * PageOptions drives everything: setupUi makes the boxes from it, FormCreate loads the stored
 * values into them, and SaveButtonClick writes them back and passes some on to the main window.
 * Boxes and table rows are matched by index, so PageBoxes must keep the table's order.
 */
#include "core/kestrixoptions.h"

#include "core/main.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct PageOption {
    const char* caption;
    // Serves as the name of the stored value, the object name of the check box and the page name
    // given to ShowListingPage, so a change here affects all three.
    const char* setting;
    bool followsAtOnce;  // the others follow at the main window's next activation
};

const PageOption PageOptions[] = {
    {"Clinic Treatment Listing", "clinictreatmentlisting", true},
    {"Clinic Invoice Listing", "clinicinvoicelisting", true},
    {"Clinic Payment Listing", "clinicpaymentlisting", true},
    {"Clinic Diagnostic Stats", "clinicdiagnosticstats", false},
    {"Contacts", "contacts", true},
    {"Clinic Episode Outcome Stats", "clinicepisodeoutcomestats", false},
    {"Clinic Personal Stats", "clinicpersonalstats", true},
};

}  // namespace

TKestrixOptions::TKestrixOptions(Tmainform& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setupUi();
    FormCreate();
}

void TKestrixOptions::setupUi()
{
    setObjectName(QStringLiteral("KestrixOptions"));
    setWindowTitle(QStringLiteral("Kestrix Options"));
    auto* pages = new QGroupBox(QStringLiteral("Show these pages?"));
    auto* boxes = new QVBoxLayout(pages);
    for (const PageOption& option : PageOptions) {
        auto* box = new QCheckBox(QString::fromUtf8(option.caption));
        box->setObjectName(QLatin1String(option.setting));
        // A page whose choice was never stored counts as shown; FormCreate overrides this only for
        // values it finds.
        box->setChecked(true);
        boxes->addWidget(box);
        PageBoxes.push_back(box);
    }
    SaveButton = new QPushButton(QStringLiteral("Save"));
    SaveButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(SaveButton, &QPushButton::clicked, this, &TKestrixOptions::SaveButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    if (main_.HelpRouter1)
        main_.HelpRouter1->attach(this, QStringLiteral("Options_In_Kestrix.htm"));
}

void TKestrixOptions::FormCreate()
{
    const settings::UserSettings key;
    if (key.keyExists()) {
        for (size_t i = 0; i < PageBoxes.size(); ++i) {
            const QString setting = QLatin1String(PageOptions[i].setting);
            if (key.valueExists(setting))
                PageBoxes[i]->setChecked(key.readBool(setting, true));
        }
    }
    // Connected after the stored values are loaded, since setChecked emits toggled too and would
    // otherwise enable Save before the user had changed anything.
    for (QCheckBox* box : PageBoxes)
        connect(box, &QCheckBox::toggled, SaveButton, [this] { SaveButton->setEnabled(true); });
}

void TKestrixOptions::SaveButtonClick()
{
    try {
        settings::UserSettings key;
        for (size_t i = 0; i < PageBoxes.size(); ++i)
            key.writeBool(QLatin1String(PageOptions[i].setting), PageBoxes[i]->isChecked());
    } catch (const settings::SettingsError& e) {
        // Returning here leaves Save enabled and the pages as they were, so the user can try
        // again.
        ui::dialogs().info(e.message());
        return;
    }
    SaveButton->setEnabled(false);
    for (size_t i = 0; i < PageBoxes.size(); ++i) {
        // The two statistics pages marked false are skipped here.
        if (PageOptions[i].followsAtOnce)
            main_.ShowListingPage(QLatin1String(PageOptions[i].setting), PageBoxes[i]->isChecked());
    }
}
