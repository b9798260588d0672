#pragma once

#include "accounts/monthlyfigures.h"
#include "platform/db/transaction.h"

#include <QDialog>

#include <array>

class QAction;
class QActionGroup;
class QDateEdit;
class QLabel;
class QChart;
class QChartView;

namespace accounts {

// The four things the charts count per month.
enum class ChartSeries { Treatments, Invoices, Payments, Registrations };
constexpr int ChartSeriesCount = 4;

// One point of a series: a month of the period, at the number of months it
// lies after the period's first month, with the rows counted in it.
struct ChartPoint {
    int x = 0;
    MonthKey month;
    qint64 count = 0;
};

// The months of the period in which the series has rows, in order, counted
// by the database.
std::vector<ChartPoint> chartPoints(db::Transaction& transaction, ChartSeries series, const QDate& from,
                                    const QDate& to);

}  // namespace accounts

// "Kestrix Charts": treatments, invoices, payments and registrations per
// month of a period, each series shown when its option is ticked, drawn as
// lines, points, pies or bubbles.
class TfrmChartForm : public QDialog {
    Q_OBJECT

public:
    enum class ChartType { FastLine, Point, Pie, Bubble };

    explicit TfrmChartForm(QWidget* parent = nullptr);
    ~TfrmChartForm() override;

    db::Transaction IBTransaction1;
    QDateEdit* StartDate = nullptr;  // the start of this year when the window opens
    QDateEdit* EndDate = nullptr;    // today when the window opens
    // "Treatments", "Invoices", "Payments", "Registrations" of the Options menu.
    std::array<QAction*, accounts::ChartSeriesCount> Options{};
    QChartView* Chart = nullptr;
    QLabel* NothingToShow = nullptr;  // shown when the series ticked have no rows in the period

    // Reads each series ticked for the period again and shows it; hides the others.
    void RefreshSeries();
    // A "Chart Type" item: every series drawn as that kind.
    void setChartType(ChartType type);
    ChartType chartType() const { return type_; }
    // The points each series shows (empty for a series not ticked).
    const std::vector<accounts::ChartPoint>& points(accounts::ChartSeries series) const;
    // "Print": the chart over a whole landscape page, titled with the period.
    void PrintClick();

private:
    void setupUi();
    void drawChart();

    ChartType type_ = ChartType::FastLine;
    std::array<std::vector<accounts::ChartPoint>, accounts::ChartSeriesCount> points_;
};
