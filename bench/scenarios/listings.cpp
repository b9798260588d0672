#include "bench/scenarios/listings.h"

#include "bench/scenarios/datalayer.h"
#include "bench/scenarios/harness.h"
#include "core/datamod.h"
#include "core/listings.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/gridrows.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace bench {

namespace {

constexpr int Screenful = 40;

// The listings' own statements on a connection of their own: what the
// database reads for a listing, bare.
class BareListings {
public:
    explicit BareListings(const QString& practice)
    {
        openPractice(connection, practice);
        listings = std::make_unique<PracticeListings>(connection, transaction);
        today = listings->serverToday();
    }
    db::Connection connection;
    db::Transaction transaction{connection};
    std::unique_ptr<PracticeListings> listings;
    QDate today;

    // The listing over the year, read as far as `rows` (-1: every row).
    db::Query& read(Listing which, int rows)
    {
        const PeriodWindow year = *periodWindow(which, Period::Year, today);
        db::Query& listing = listings->listing(which);
        listing.close();
        listing.setParam(QStringLiteral("DATE1"), year.from);
        listing.setParam(QStringLiteral("DATE2"), year.to);
        listing.open();
        if (rows < 0)
            listing.recordCount();
        else
            listing.fetchMore(rows - listing.fetchedCount());
        return listing;
    }
    void total(Listing which)
    {
        const PeriodWindow year = *periodWindow(which, Period::Year, today);
        db::Query& total = listings->total(which);
        total.close();
        total.setParam(QStringLiteral("DATE1"), year.from);
        total.setParam(QStringLiteral("DATE2"), year.to);
        total.open();
        total.close();
    }
};

void showPage(int page)
{
    mainform->PageControl1->setCurrentIndex(page);
    paintNow(*mainform);
}

// The listing's page shown with "Year" chosen and painted, the year's rows
// fetched or the listing closed.
void showYear(Listing listing, int page, bool fetched)
{
    showPage(page);
    mainform->ListingPanels[listing].options->button(int(Period::Year))->click();
    if (fetched)
        mainform->FetchListing(listing);
    else
        mainform->Listings->listing(listing).close();
    paintNow(*mainform);
}

// What a run held above what the process held before it, at its peak.
class HeldMemory {
public:
    void start() { before_ = residentMemoryKb(); }
    void sample() { held_ = std::max(held_, residentMemoryKb() - before_); }
    long held() const { return held_; }

private:
    long before_ = 0;
    long held_ = 0;
};

// ---------------------------------------------------------------- L1

// The event listing page with "Year" chosen: "Fetch Data" opens the
// listing and the grid paints its first screen; then the footers show the
// count and sums the database works out and the label the year's total.
// Timed to the first screen, or to the footers and total shown.
class EventListingScenario : public Scenario {
public:
    EventListingScenario(BareListings& bare, bool firstScreen) : bare_(bare), firstScreen_(firstScreen) {}
    QString name() const override
    {
        return firstScreen_ ? QStringLiteral("L1 event listing for a year: first screen")
                            : QStringLiteral("L1 event listing for a year: footers and total shown");
    }
    bool interactive() const override { return firstScreen_; }
    bool endsAtFirstPaint() const override { return firstScreen_; }
    long heldKb() const override { return memory_.held(); }
    void beforeProgram() override
    {
        showYear(Listing::Events, Tmainform::EventListingPage, false);
        memory_.start();
    }
    void program() override
    {
        mainform->FetchListing(Listing::Events);
        paintNow(*mainform);
    }
    void afterProgram() override
    {
        memory_.sample();
        grid::DataGrid& grid = *mainform->EventListingGrid;
        if (grid.footerText(QStringLiteral("ACCNUMBER")).isEmpty() ||
            mainform->ListingPanels[Listing::Events].total->text().isEmpty())
            throw db::Error(QStringLiteral("The event listing showed no footers or total."));
    }
    // A screenful of the listing; then the footers' sums and the total.
    void bare() override
    {
        db::Query& listing = bare_.read(Listing::Events, Screenful);
        if (firstScreen_)
            return;
        summary_.figures(listing, {{QStringLiteral("ACCNUMBER"), grid::SummaryKind::Count},
                                   {QStringLiteral("CHARGE"), grid::SummaryKind::Sum},
                                   {QStringLiteral("VAT"), grid::SummaryKind::Sum}});
        bare_.total(Listing::Events);
    }

private:
    BareListings& bare_;
    const bool firstScreen_;
    grid::DatabaseSummary summary_;
    HeldMemory memory_;
};

// ---------------------------------------------------------------- L2

// The payment listing of the year on its page; the user groups it by date:
// the rest of its rows are read, grouped and painted, with their footers.
class GroupPaymentsScenario : public Scenario {
public:
    explicit GroupPaymentsScenario(BareListings& bare) : bare_(bare) {}
    QString name() const override { return QStringLiteral("L2 group the payment listing by date"); }
    long heldKb() const override { return memory_.held(); }
    void beforeProgram() override
    {
        showYear(Listing::Payments, Tmainform::PaymentListingPage, true);
        memory_.start();
    }
    void program() override
    {
        mainform->PaymentListingGrid->setGrouping({QStringLiteral("PAYDATE")});
        paintNow(*mainform);
    }
    void afterProgram() override
    {
        memory_.sample();
        grid::DataGrid& grid = *mainform->PaymentListingGrid;
        const bool grouped = grid.shapedRows() && grid.shapedRows()->rowCount() > 0;
        grid.setGrouping({});
        if (!grouped)
            throw db::Error(QStringLiteral("The payment listing showed no groups."));
    }
    // Every payment of the year, in date order.
    void bare() override { bare_.read(Listing::Payments, -1); }

private:
    BareListings& bare_;
    HeldMemory memory_;
};

// ---------------------------------------------------------------- L3

// Every row of a dataset written to a workbook straight from the values,
// as libxlsxwriter takes them (numbers and dates typed): what an export
// must do at the least once the rows are read.
void writeWorkbook(db::Query& rows, const QString& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    for (int column = 0; column < rows.fieldCount(); ++column)
        worksheet_write_string(sheet, 0, lxw_col_t(column), rows.fieldAt(column).displayLabel().toUtf8().constData(), nullptr);
    for (int row = 0; row < rows.fetchedCount(); ++row) {
        for (int column = 0; column < rows.fieldCount(); ++column) {
            const QVariant value = rows.valueAt(row, column);
            if (value.isNull())
                continue;
            const auto r = lxw_row_t(row + 1);
            const auto c = lxw_col_t(column);
            switch (rows.fieldAt(column).type()) {
            case db::FieldType::Integer:
            case db::FieldType::Float:
                worksheet_write_number(sheet, r, c, value.toDouble(), rows.fieldAt(column).currency() ? money : nullptr);
                break;
            case db::FieldType::Date: {
                const QDate day = value.toDate();
                lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, r, c, &when, date);
                break;
            }
            default:
                worksheet_write_string(sheet, r, c, value.toString().toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw db::Error(QStringLiteral("The bare workbook could not be written."));
}

// The year's event listing on its page, exported to a spreadsheet: every
// row read and written to the workbook, typed, in the columns shown. Beside
// the bare database reading the same rows, or reading them and writing the
// same cells straight to a workbook.
class ExportEventsScenario : public Scenario {
public:
    ExportEventsScenario(BareListings& bare, bool bareWrites) : bare_(bare), bareWrites_(bareWrites) {}
    QString name() const override
    {
        return bareWrites_ ? QStringLiteral("L3 export the year's event listing, beside a bare workbook")
                           : QStringLiteral("L3 export the year's event listing to a spreadsheet");
    }
    long heldKb() const override { return memory_.held(); }
    void beforeProgram() override
    {
        showYear(Listing::Events, Tmainform::EventListingPage, true);
        memory_.start();
    }
    void program() override
    {
        grid::exportGrid(*mainform->EventListingGrid, grid::ExportFormat::Spreadsheet, path());
        memory_.sample();
    }
    void afterProgram() override
    {
        if (QFile(path()).size() == 0)
            throw db::Error(QStringLiteral("The export wrote nothing."));
        QFile::remove(path());
        mainform->Listings->Treatmentlisting.close();
    }
    void bare() override
    {
        db::Query& rows = bare_.read(Listing::Events, -1);
        if (bareWrites_)
            writeWorkbook(rows, path());
    }
    void afterBare() override { QFile::remove(path()); }

private:
    QString path() const { return folder_.filePath(QStringLiteral("events.XLSX")); }

    BareListings& bare_;
    const bool bareWrites_;
    QTemporaryDir folder_;
    HeldMemory memory_;
};

}  // namespace

void runListingScenarios(const QString& practice, const std::function<void(Scenario&)>& run)
{
    BareListings bare(practice);
    EventListingScenario firstScreen(bare, true);
    run(firstScreen);
    EventListingScenario shown(bare, false);
    run(shown);
    GroupPaymentsScenario payments(bare);
    run(payments);
    for (bool bareWrites : {false, true}) {
        ExportEventsScenario exported(bare, bareWrites);
        run(exported);
    }
    showPage(Tmainform::PersonalPage);
}

}  // namespace bench
