/*
 * Shows practice statistics as pairs of text and value, and hands the same figures to a printout.
 * The base constructor lays out the rows with blank values and print disabled; the derived
 * constructor then sets the print dates and calls compute(), which reads the figures, ends the
 * transaction and fills the labels. Printing builds its rows again from the stored figures, not
 * from the labels.
 */
#include "accounts/statsform.h"

#include "accounts/periodprintout.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/ui/dates.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace accounts {

StatisticsWindow::StatisticsWindow(StatisticsKind kind, QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), kind_(kind)
{
    IBTransaction1.setReadOnly(true);
    setMinimumWidth(360);
    figureLayout_ = new QGridLayout;
    figureLayout_->setColumnMinimumWidth(1, 110);
    int row = 0;
    // Empty figures are passed because just the texts are wanted here. A row without a text gets
    // no line in the window and does not advance the grid row, so no gap is left.
    for (const StatisticsRow& figure : statisticsRows({}, kind)) {
        if (figure.label.isEmpty())
            continue;
        auto* value = new QLabel;
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figureLayout_->addWidget(new QLabel(figure.label), row, 0);
        figureLayout_->addWidget(value, row++, 1);
        values_.emplace_back(figure.label, value);
    }
    PrintButton = new QPushButton(QStringLiteral("Print"));
    PrintButton->setToolTip(QStringLiteral("Print these statistics"));
    PrintButton->setEnabled(false);
    connect(PrintButton, &QPushButton::clicked, this, &StatisticsWindow::PrintClick);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PrintButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(figureLayout_);
    layout->addStretch();
    layout->addLayout(buttons);
}

StatisticsWindow::~StatisticsWindow() = default;

QString StatisticsWindow::shownValue(const QString& label) const
{
    for (const auto& [text, value] : values_) {
        if (text == label)
            return value->text();
    }
    return {};
}

void StatisticsWindow::compute(const std::function<StatisticsFigures()>& read)
{
    PrintButton->setEnabled(false);
    try {
        figures_ = read();
        IBTransaction1.commit();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        // The read may have thrown before the transaction was started, so it is rolled back only
        // if active.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
        return;
    }
    showFigures();
    PrintButton->setEnabled(true);
}

void StatisticsWindow::showFigures()
{
    // Values are matched to labels by text, not by position, because the rows without a text were
    // left out of values_.
    for (const StatisticsRow& figure : statisticsRows(figures_, kind_)) {
        for (const auto& [text, value] : values_) {
            if (!figure.label.isEmpty() && text == figure.label)
                value->setText(figure.value.trimmed());
        }
    }
}

void StatisticsWindow::PrintClick()
{
    TPeriodPrintOut printout(DataModule2->IBDatabase1);
    printout.Period = kind_ == StatisticsKind::Period;
    printout.StartDate = printFrom_;
    printout.EndDate = printTo_;
    // The printout copies the figures as the window shows them.
    printout.Figures = statisticsRows(figures_, kind_);
    printout.Preview(this);
}

}  // namespace accounts

Tstatsform::Tstatsform(QWidget* parent) : StatisticsWindow(accounts::StatisticsKind::Day, parent)
{
    // The date is taken once, so that the title, the print dates and the figures agree even if
    // midnight passes meanwhile.
    const QDate today = QDate::currentDate();
    setWindowTitle(QStringLiteral("Statistic's for ") + ui::formatDate(today));
    printFrom_ = printTo_ = today;
    compute([this, today] { return accounts::dayStatistics(IBTransaction1, today); });
}
