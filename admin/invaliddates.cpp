#include "admin/invaliddates.h"

#include "admin/formparts.h"
#include "admin/invaliddatefix.h"
#include "admin/painting.h"
#include "core/datamod.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TSortInvalidDataConversion::TSortInvalidDataConversion(QWidget* parent)
    : JobDialog(parent), IBTransaction1(DataModule2->IBDatabase1), IBTransaction2(DataModule2->IBDatabase1)
{
    IBTransaction1.setReadOnly(true);
    setupUi();
}

void TSortInvalidDataConversion::setupUi()
{
    setObjectName(QStringLiteral("SortInvalidDataConversion"));
    setWindowTitle(QStringLiteral("Kestrix Database Verify"));
    Memo1 = readOnlyMemo();
    Gauge1 = new QProgressBar;
    Patients = new QCheckBox(QStringLiteral("Patients"));
    Treatments = new QCheckBox(QStringLiteral("Treatments"));
    Patients->setChecked(true);
    Treatments->setChecked(true);
    VerifyButton = new QPushButton(QStringLiteral("Verify"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(VerifyButton, &QPushButton::clicked, this, &TSortInvalidDataConversion::VerifyClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Patients);
    bottom->addWidget(Treatments);
    bottom->addStretch();
    bottom->addWidget(VerifyButton);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titled(QStringLiteral("Errors detected"), Memo1));
    layout->addWidget(Gauge1);
    layout->addLayout(bottom);
    resize(520, 420);
}

void TSortInvalidDataConversion::VerifyClick()
{
    const Job job(*this, {VerifyButton, CloseButton});
    ui::BusyCursor busy;
    KeepPainted paint;
    admin::InvalidDateFix fix(DataModule2->IBDatabase1, IBTransaction1, IBTransaction2);
    fix.onLine = [this](const QString& line) { Memo1->appendPlainText(line); };
    fix.onSectionStart = [this](qint64 rows) {
        // At least 1: an empty range would make the gauge a busy indicator.
        Gauge1->setRange(0, int(std::clamp<qint64>(rows, 1, INT_MAX)));
        Gauge1->setValue(0);
    };
    fix.onStep = [this, &paint] {
        Gauge1->setValue(Gauge1->value() + 1);
        paint();
    };
    Memo1->clear();
    int errors = 0;
    try {
        errors = fix.run(Patients->isChecked(), Treatments->isChecked());
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return;
    }
    ui::dialogs().info(QStringLiteral("Verification complete. %1 errors found and fixed").arg(errors));
}

void RunInvalidDateFix()
{
    TSortInvalidDataConversion window;
    ui::execModal(window);
}
