/*
 * Lets the user tick which of an episode's four reports to produce and sends them to the screen or
 * the printer. OpenReportSelector puts the account and episode on the dialog before running it
 * modally, and PrintClick copies both to each report it builds. The reports all read through the
 * one connection given to the constructor, which is held by reference and so must outlive the
 * dialog.
 */
#include "clients/reportselector.h"

#include "clients/admissionreport.h"
#include "clients/classificationreport.h"
#include "clients/dischargereport.h"
#include "clients/treatmentreport.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

// Reads DataModule2 straight away, so the main data module must exist before this form of the
// constructor is used; the other form takes any connection.
TfrmReportSelector::TfrmReportSelector(QWidget* parent) : TfrmReportSelector(DataModule2->IBDatabase1, parent) {}

TfrmReportSelector::TfrmReportSelector(db::Connection& connection, QWidget* parent)
    : QDialog(parent), connection_(connection)
{
    setWindowTitle(QStringLiteral("Clinical Notes Reports"));
    AdmissionCheck = new QCheckBox(QStringLiteral("Admission"));
    ClassificationCheck = new QCheckBox(QStringLiteral("Classification"));
    TreatmentsCheck = new QCheckBox(QStringLiteral("Treatments"));
    DischargeCheck = new QCheckBox(QStringLiteral("Discharge"));
    auto* reports = new QVBoxLayout;
    for (QCheckBox* check : {AdmissionCheck, ClassificationCheck, TreatmentsCheck, DischargeCheck}) {
        // All four start ticked, so pressing "Print" at once gives the full set.
        check->setChecked(true);
        reports->addWidget(check);
    }
    ScreenRadio = new QRadioButton(QStringLiteral("Screen"));
    PrinterRadio = new QRadioButton(QStringLiteral("Printer"));
    // The two buttons exclude each other because the group box's layout makes them children of the
    // same parent; in separate parents both could be checked.
    ScreenRadio->setChecked(true);
    auto* destination = new QGroupBox(QStringLiteral("Destination"));
    auto* destinationLayout = new QVBoxLayout(destination);
    destinationLayout->addWidget(ScreenRadio);
    destinationLayout->addWidget(PrinterRadio);
    PrintButton = new QPushButton(QStringLiteral("Print"));
    ExitButton = new QPushButton(QStringLiteral("Exit"));
    connect(PrintButton, &QPushButton::clicked, this, &TfrmReportSelector::PrintClick);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PrintButton);
    buttons->addWidget(ExitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(reports);
    layout->addWidget(destination);
    layout->addLayout(buttons);
}

void TfrmReportSelector::PrintClick()
{
    const report::Destination destination = PrinterRadio->isChecked() ? report::Destination::Printer : report::Destination::Screen;
    // Pairs each box with a function that makes its report, so an unticked report is never
    // constructed. The order of the rows is the order of printing.
    const std::pair<QCheckBox*, std::function<std::unique_ptr<EpisodeReport>()>> reports[] = {
        {AdmissionCheck, [this] { return std::make_unique<Tfrmadmissionreport>(connection_); }},
        {ClassificationCheck, [this] { return std::make_unique<TfrmClassification>(connection_); }},
        {TreatmentsCheck, [this] { return std::make_unique<Tfrmtreatmentreport>(connection_); }},
        {DischargeCheck, [this] { return std::make_unique<Tfrmdischargereport>(connection_); }},
    };
    for (const auto& [check, make] : reports) {
        if (!check->isChecked())
            continue;
        // The report lives for one pass of the loop and is destroyed before the next is made, so
        // no two are held at once.
        const std::unique_ptr<EpisodeReport> report = make();
        // The constructor gets only the connection, so the account and episode have to be set
        // before Show.
        report->Account = Account;
        report->Episode = Episode;
        report->Show(destination, this);
    }
}

void OpenReportSelector(int account, int episode)
{
    TfrmReportSelector selector(mainform);
    selector.Account = account;
    selector.Episode = episode;
    ui::execModal(selector);
}
