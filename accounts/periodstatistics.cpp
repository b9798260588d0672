/*
 * Adds two date fields and a fetch button above what the base statistics window shows. A click
 * checks the dates, keeps them for printing and hands the calculation to the base window's
 * compute.
 */
#include "accounts/periodstatistics.h"

#include "accounts/dateselect.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QPushButton>

Tperiodstatisticsform::Tperiodstatisticsform(QWidget* parent)
    : StatisticsWindow(accounts::StatisticsKind::Period, parent)
{
    setWindowTitle(QStringLiteral("Period Statistics"));
    StartDate = periodDateEdit(QDate::currentDate());
    EndDate = periodDateEdit(QDate::currentDate());
    FetchButton = new QPushButton(QStringLiteral("Fetch data"));
    FetchButton->setDefault(true);
    connect(FetchButton, &QPushButton::clicked, this, &Tperiodstatisticsform::FetchClick);
    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("Start Date:"), StartDate);
    dates->addRow(QStringLiteral("End Date:"), EndDate);
    dates->addRow(QString(), FetchButton);
    // The cast is unchecked, so the base window's layout must be a box layout; index 0 puts the
    // dates on top.
    static_cast<QBoxLayout*>(layout())->insertLayout(0, dates);
}

void Tperiodstatisticsform::showEvent(QShowEvent* event)
{
    StatisticsWindow::showEvent(event);
    StartDate->setFocus();
}

void Tperiodstatisticsform::FetchClick()
{
    if (!checkPeriod(*StartDate, *EndDate))
        return;
    const QDate from = StartDate->date();
    const QDate to = EndDate->date();
    // Set only after the check, so a refused period leaves the earlier print dates. The
    // calculation captures the same two values.
    printFrom_ = from;
    printTo_ = to;
    compute([this, from, to] { return accounts::periodStatistics(IBTransaction1, from, to); });
}
