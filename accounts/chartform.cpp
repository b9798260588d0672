/*
 * Draws monthly counts as a chart. Ticking a series or changing a date leads to RefreshSeries,
 * which reads the ticked series into points_ and then calls drawChart; choosing a chart type goes
 * straight to drawChart and uses the points already read. drawChart builds a new chart each time
 * from points_, the ticks, the dates and the type, and never touches the database. Printing takes
 * a picture of the chart as it stands in the view.
 */
#include "accounts/chartform.h"

#include "core/datamod.h"
#include "core/main.h"
#include "core/common.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMenuBar>
#include <QPieSeries>
#include <QScatterSeries>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>

namespace accounts {

namespace {

// Indexed by ChartSeries, so the order must follow that enum; Options and points_ use the same
// index.
const char* const SeriesNames[] = {"Treatments", "Invoices", "Payments", "Registrations"};

// Treatments maps to ChartTreatments, not to MonthlySource::Treatments, which reads another view.
// Registrations leaves the switch and shares the final return.
MonthlySource sourceOf(ChartSeries series)
{
    switch (series) {
    case ChartSeries::Treatments:
        return MonthlySource::ChartTreatments;
    case ChartSeries::Invoices:
        return MonthlySource::Invoices;
    case ChartSeries::Payments:
        return MonthlySource::Payments;
    case ChartSeries::Registrations:
        break;
    }
    return MonthlySource::Registrations;
}

}  // namespace

// The x of a point is its distance in months from the first month, across year ends too: with a
// period from November 2023, February 2024 gets 3. A month without rows gets no point, so a line
// runs straight from the month before it to the one after.
std::vector<ChartPoint> chartPoints(db::Transaction& transaction, ChartSeries series, const QDate& from,
                                    const QDate& to)
{
    const int first = MonthKey::of(from).ordinal();
    std::vector<ChartPoint> points;
    for (const auto& [month, figure] : readMonthly(transaction, sourceOf(series), from, to))
        points.push_back({month.ordinal() - first, month, figure.count});
    return points;
}

}  // namespace accounts

using accounts::ChartPoint;
using accounts::ChartSeries;

// setupUi must run before drawChart, which reads the date boxes, the options and the view. Nothing
// is ticked yet, so the first chart is empty and has no axes.
TfrmChartForm::TfrmChartForm(QWidget* parent) : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1)
{
    IBTransaction1.setReadOnly(true);
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Charts_and_Graphs.htm"));
    drawChart();
}

TfrmChartForm::~TfrmChartForm()
{
    if (IBTransaction1.active())
        IBTransaction1.commit();
}

void TfrmChartForm::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Charts"));
    resize(900, 600);
    auto* menus = new QMenuBar;
    QMenu* options = menus->addMenu(QStringLiteral("Options"));
    for (int i = 0; i < accounts::ChartSeriesCount; ++i) {
        Options[size_t(i)] = options->addAction(QLatin1String(accounts::SeriesNames[i]));
        Options[size_t(i)]->setCheckable(true);
        connect(Options[size_t(i)], &QAction::toggled, this, &TfrmChartForm::RefreshSeries);
    }
    QMenu* types = menus->addMenu(QStringLiteral("Chart Type"));
    const std::pair<const char*, ChartType> kinds[] = {
        {"Fast Line", ChartType::FastLine}, {"Point", ChartType::Point}, {"Pie", ChartType::Pie}};
    // The type is copied into each action's lambda because the loop variable is gone by the time
    // the item is clicked.
    for (const auto& [caption, type] : kinds)
        types->addAction(QLatin1String(caption), this, [this, type = type] { setChartType(type); });
    // Bars were never drawn for these series.
    types->addAction(QStringLiteral("Bar"))->setEnabled(false);
    types->addAction(QStringLiteral("Bubble"), this, [this] { setChartType(ChartType::Bubble); });

    const QDate today = QDate::currentDate();
    // Both boxes get their dates before dateChanged is connected, so filling them does not start a
    // refresh.
    StartDate = new QDateEdit(QDate(today.year(), 1, 1));
    EndDate = new QDateEdit(today);
    for (QDateEdit* edit : {StartDate, EndDate}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(ui::shortDateFormat());
        connect(edit, &QDateEdit::dateChanged, this, &TfrmChartForm::RefreshSeries);
    }
    auto* bar = new QToolBar;
    bar->addWidget(new QLabel(QStringLiteral("From ")));
    bar->addWidget(StartDate);
    bar->addWidget(new QLabel(QStringLiteral(" to ")));
    bar->addWidget(EndDate);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Print"), this, &TfrmChartForm::PrintClick);
    bar->addAction(QStringLiteral("Close"), this, &QDialog::reject);

    Chart = new QChartView;
    Chart->setRenderHint(QPainter::Antialiasing);
    NothingToShow = new QLabel;
    NothingToShow->setAlignment(Qt::AlignCenter);
    NothingToShow->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addWidget(bar);
    layout->addWidget(NothingToShow);
    layout->addWidget(Chart, 1);
}

const std::vector<ChartPoint>& TfrmChartForm::points(ChartSeries series) const
{
    return points_[size_t(series)];
}

void TfrmChartForm::RefreshSeries()
{
    const QDate from = StartDate->date();
    const QDate to = EndDate->date();
    for (int i = 0; i < accounts::ChartSeriesCount; ++i) {
        std::vector<ChartPoint>& series = points_[size_t(i)];
        // Cleared before the checks, so a series that is unticked, has a reversed period or fails
        // to load keeps no points from an earlier refresh.
        series.clear();
        if (!Options[size_t(i)]->isChecked() || to < from)
            continue;
        // Caught inside the loop so that one failing series gives its warning and the others are
        // still read.
        try {
            series = accounts::chartPoints(IBTransaction1, ChartSeries(i), from, to);
        } catch (const std::exception& e) {
            ui::dialogs().warning(ExceptionMessage(e));
        }
    }
    // Reading starts the transaction when needed. Ending it here keeps it from staying open while
    // the window waits; the next refresh starts it again. It is not active if no series was read.
    if (IBTransaction1.active())
        IBTransaction1.commit();
    drawChart();
}

void TfrmChartForm::setChartType(ChartType type)
{
    type_ = type;
    drawChart();
}

void TfrmChartForm::drawChart()
{
    const QDate from = StartDate->date();
    const QDate to = EndDate->date();
    auto* chart = new QChart;
    bool ticked = false;
    bool any = false;
    qint64 most = 0;
    // The year also keeps the axis labels distinct: QCategoryAxis takes each label only once, so a
    // second "Jan" in a longer period would be dropped.
    const bool withYear = accounts::crossesYear(from, to);
    // Counts every ticked series, with or without points, because each one takes its own share of
    // the width.
    const int pies = int(std::count_if(Options.begin(), Options.end(), [](QAction* a) { return a->isChecked(); }));
    int pie = 0;
    for (int i = 0; i < accounts::ChartSeriesCount; ++i) {
        if (!Options[size_t(i)]->isChecked())
            continue;
        ticked = true;
        const std::vector<ChartPoint>& series = points_[size_t(i)];
        any = any || !series.empty();
        const QString name = QLatin1String(accounts::SeriesNames[i]);
        if (type_ == ChartType::Pie) {
            auto* slices = new QPieSeries;
            slices->setName(name);
            for (const ChartPoint& point : series)
                slices->append(accounts::monthLabel(point.month, withYear), double(point.count));
            // Each pie gets an equal strip and fills 0.8 of it, centred. With two series the size
            // is 0.5, the pies are 0.4 across and their centres lie at 0.25 and 0.75.
            const double size = 1.0 / std::max(pies, 1);
            slices->setPieSize(size * 0.8);
            slices->setHorizontalPosition(size * (pie++ + 0.5));
            // Each slice is named by its month while they are few enough to read.
            slices->setLabelsVisible(series.size() <= 12);
            chart->addSeries(slices);
            continue;
        }
        QXYSeries* xy = nullptr;
        if (type_ == ChartType::FastLine) {
            xy = new QLineSeries;
        } else {
            // Point and Bubble are both scatter series and differ only in marker size; the size
            // does not depend on the count.
            auto* points = new QScatterSeries;
            points->setMarkerSize(type_ == ChartType::Bubble ? 22 : 9);
            xy = points;
        }
        xy->setName(name);
        for (const ChartPoint& point : series) {
            xy->append(point.x, double(point.count));
            most = std::max(most, point.count);
        }
        chart->addSeries(xy);
    }
    if (type_ != ChartType::Pie && ticked) {
        auto* months = new QCategoryAxis;
        months->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // The number of the last month, counted from 0: November 2023 to February 2024 gives 3 and
        // so four labels. It is negative for a reversed period, hence the max with 0 in the loop.
        const int last = accounts::MonthKey::of(to).ordinal() - accounts::MonthKey::of(from).ordinal();
        for (int x = 0; x <= std::max(last, 0); ++x) {
            // Turns the running month number back into year and month: 24289 / 12 is 2024 and the
            // remainder 1 stands for February, as months count from 0 here.
            const int ordinal = accounts::MonthKey::of(from).ordinal() + x;
            months->append(accounts::monthLabel({ordinal / 12, ordinal % 12 + 1}, withYear), x);
        }
        // A period within one month would give a range from 0 to 0, so the axis is kept at least
        // one month wide.
        months->setRange(0, std::max(last, 1));
        if (withYear)
            months->setLabelsAngle(-90);
        auto* counts = new QValueAxis;
        // Leaves a tenth of free space above the highest count, 44 for a count of 40, before
        // applyNiceNumbers rounds the range. The minimum of 1 keeps the axis from having no height
        // when there are no points.
        counts->setRange(0, double(std::max<qint64>(most, 1)) * 1.1);
        counts->applyNiceNumbers();
        counts->setLabelFormat(QStringLiteral("%d"));
        // The axes must belong to the chart before a series can be attached to them; without
        // attaching, the points would not follow their scales.
        chart->addAxis(months, Qt::AlignBottom);
        chart->addAxis(counts, Qt::AlignLeft);
        for (QAbstractSeries* series : chart->series()) {
            series->attachAxis(months);
            series->attachAxis(counts);
        }
    }
    if (type_ == ChartType::Pie) {
        // The pies in the order of the series ticked, named above them.
        QStringList names;
        for (QAbstractSeries* series : chart->series())
            names << series->name();
        chart->setTitle(names.join(QStringLiteral(", ")));
        chart->legend()->hide();
    }
    NothingToShow->setText(QStringLiteral("Nothing was recorded for the series ticked between %1 and %2")
                               .arg(ui::formatDate(from), ui::formatDate(to)));
    NothingToShow->setVisible(ticked && !any);
    // setChart hands the previous chart back to the caller, so it is fetched first and deleted
    // once the view has let go of it.
    QChart* previous = Chart->chart();
    Chart->setChart(chart);
    delete previous;
}

void TfrmChartForm::PrintClick()
{
    // The title is set on the chart in the view because the picture is taken from there. It stays
    // until drawChart builds the next chart.
    Chart->chart()->setTitle(QStringLiteral("Kestrix ") + ui::formatDate(StartDate->date()) + QStringLiteral(" - ") +
                             ui::formatDate(EndDate->date()));
    report::Report printout;
    printout.page.orientation = QPageLayout::Landscape;
    printout.title = Chart->chart()->title();
    // The page less its margins, in millimetres. The picture's pixels follow from it: a body 254
    // mm wide gives 254 * 150 / 25.4 = 1500.
    const QSizeF body(printout.page.bodyWidth(),
                      printout.page.paperSize().height() - printout.page.margins.top() - printout.page.margins.bottom());
    // Drawn at 150 dots an inch of the page's body.
    QImage picture((body * 150 / report::kMmPerInch).toSize(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and render may leave strips uncovered because it keeps
    // the proportions of the view.
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is handed to the report.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        Chart->render(&painter, QRectF(QPointF(0, 0), picture.size()), Chart->viewport()->rect());
    }
    report::Band& page = printout.titleBand();
    page.height = body.height() - 1;
    page.addPicture(QRectF(QPointF(0, 0), QSizeF(body.width(), body.height() - 1))).image = picture;
    report::show(printout, report::Destination::Printer, this);
}
