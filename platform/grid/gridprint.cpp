/*
 * Turns what a grid shows into a report and previews it. gridReport() picks and sizes the columns,
 * copies every cell's text and the row colours into a list, then lays out bands whose fields read
 * that list by name. The names, the values in each row and the cells must therefore keep one
 * order. Page headers are added last, from the setup alone. Reading rows can throw db::Error,
 * which gridReport() passes on and previewGrid() shows to the user.
 */
#include "platform/grid/gridprint.h"

#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"

#include <QBrush>
#include <QHeaderView>
#include <QTableView>

namespace grid {

namespace {

// Takes a screen pixel as 1/96 inch, so a column of 100 pixels prints about 26.5 mm wide before
// any shrinking.
constexpr double MmPerPixel = 25.4 / 96.0;
constexpr double RowHeight = 5.0;

struct PrintColumn {
    int section = 0;  // the model's column
    QString caption;
    QString field;
    double width = 0;  // millimetres
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Takes the visible columns in the order seen on screen, not the model's, and fits them to the
// page body: as they are when there is room, else scaled down or cut off at the right.
std::vector<PrintColumn> printColumns(DataGrid& grid, const GridPrintSetup& setup)
{
    QTableView& view = grid.view();
    const QHeaderView& header = *view.horizontalHeader();
    GridModel& model = grid.model();
    std::vector<PrintColumn> columns;
    double total = 0;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int section = header.logicalIndex(visual);
        if (view.isColumnHidden(section))
            continue;
        PrintColumn column;
        column.section = section;
        column.caption = model.headerData(section, Qt::Horizontal).toString();
        if (const db::Field* field = model.fieldAt(section))
            column.field = field->name();
        column.width = view.columnWidth(section) * MmPerPixel;
        // The model gives alignment per cell, so the first row speaks for its column and an empty
        // grid prints aligned left.
        if (model.rowCount() > 0) {
            const QVariant alignment = model.data(model.index(0, section), Qt::TextAlignmentRole);
            // Only the horizontal part is kept, because the bands add their own vertical centring.
            if (alignment.isValid())
                column.alignment = Qt::Alignment(alignment.toInt()) & Qt::AlignHorizontal_Mask;
        }
        total += column.width;
        columns.push_back(column);
    }
    const double room = setup.page.bodyWidth();
    if (total <= room)
        return columns;
    // All columns shrink by the same factor: 150 mm and 100 mm on a body of 200 mm are scaled by
    // 0.8 to 120 mm and 80 mm.
    if (setup.shrinkToPageWidth) {
        for (PrintColumn& column : columns)
            column.width *= room / total;
        return columns;
    }
    double used = 0;
    std::vector<PrintColumn> fitting;
    for (const PrintColumn& column : columns) {
        // The first column is kept even when it alone is wider than the page, so the printout is
        // never left without columns. Cutting stops at the first column that does not fit, even if
        // a later one would: of 90, 80, 40 and 10 mm on 200 mm, the first two are printed.
        if (!fitting.empty() && used + column.width > room)
            break;
        fitting.push_back(column);
        used += column.width;
    }
    return fitting;
}

}  // namespace

std::unique_ptr<report::Report> gridReport(DataGrid& grid, const GridPrintSetup& setup)
{
    GridModel& model = grid.model();
    const std::vector<PrintColumn> columns = printColumns(grid, setup);

    QStringList names;
    // Names go by position, so they stay distinct for columns without a field or sharing one.
    for (size_t i = 0; i < columns.size(); ++i)
        names << QStringLiteral("C%1").arg(i);
    // A row's colours ride along after its texts.
    const QString background = QStringLiteral("BACKGROUND"), foreground = QStringLiteral("FOREGROUND");
    // The model colours whole rows, so any column can be asked for a row's colours.
    const int firstSection = columns.empty() ? 0 : columns.front().section;
    if (setup.rowColours)
        names << background << foreground;
    // The rows the grid shows, every group expanded (its row as its text),
    // or only those selected.
    std::vector<GridRows::Line> lines;
    if (setup.selectedOnly) {
        // Selected rows become plain lines at level 0, without group text, so that one loop below
        // serves both cases.
        for (int row : grid.selectedRows())
            lines.push_back({row, 0, {}});
    } else {
        lines = grid.allLines();
    }
    std::vector<QVariantList> rows;
    rows.reserve(lines.size());
    for (const GridRows::Line& line : lines) {
        QVariantList texts;
        for (const PrintColumn& column : columns) {
            // A negative dataset row marks a group's line: its text goes in the first column, and
            // the others get empty texts so that the row still has a value for every name.
            // cellData() takes dataset rows, not view rows, so rows inside collapsed groups can be
            // read as well.
            if (line.datasetRow >= 0)
                texts << model.cellData(line.datasetRow, column.section, Qt::DisplayRole).toString();
            else
                texts << (texts.isEmpty() ? line.groupText : QString());
        }
        if (setup.rowColours) {
            // Background before foreground, as in `names`; swapping one alone would swap the
            // colours on paper.
            for (const int role : {int(Qt::BackgroundRole), int(Qt::ForegroundRole)}) {
                const QVariant brush =
                    line.datasetRow >= 0 ? model.cellData(line.datasetRow, firstSection, role) : QVariant();
                // Group lines and uncoloured rows add empty values, which later read back as an
                // invalid QColor. Leaving them out would make the row shorter than `names`.
                texts << (brush.isValid() ? QVariant(brush.value<QBrush>().color()) : QVariant());
            }
        }
        rows.push_back(texts);
    }

    auto report = std::make_unique<report::Report>();
    report->page = setup.page;
    report->title = setup.title;
    report->setDataSource(std::make_unique<report::ListDataSource>(names, rows));
    report::Band& header = report->columnHeader();
    report::Band& detail = report->detail();
    header.height = RowHeight + 1;
    detail.height = RowHeight;
    bool footers = false;
    if (setup.rowColours) {
        // The row's background under all its cells, however far one of them wraps.
        double width = 0;
        for (const PrintColumn& column : columns)
            width += column.width;
        report::ShapeElement& rowBackground = detail.addShape(QRectF(0, 0, width, RowHeight));
        rowBackground.penWidth = 0;
        rowBackground.stretchToBand = true;
        // The name is captured by copy, since the report calls this after gridReport() has
        // returned.
        rowBackground.fillFor = [background](const report::Row& row) { return row.value(background).value<QColor>(); };
    }
    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const PrintColumn& column = columns[i];
        const QRectF cell(x, 0, column.width, RowHeight);
        report::TextElement& caption = header.addText(cell, column.caption);
        caption.font.setBold(true);
        caption.alignment = column.alignment | Qt::AlignVCenter;
        caption.stretch = true;  // a long caption or text wraps in its column
        report::TextElement& text = detail.addField(cell, names[int(i)]);
        text.alignment = column.alignment | Qt::AlignVCenter;
        text.stretch = true;
        if (setup.rowColours)
            text.colourFor = [foreground](const report::Row& row) { return row.value(foreground).value<QColor>(); };
        // Footers are looked up by field name, so a column without a field has none.
        const QString footer = column.field.isEmpty() ? QString() : grid.footerText(column.field);
        if (!footer.isEmpty()) {
            // The summary band is asked for only once a footer turns up. `footers` remembers that,
            // so the height is set after the loop and a grid without footers leaves the band
            // alone.
            report->summary().addText(cell, footer).alignment = column.alignment | Qt::AlignVCenter;
            footers = true;
        }
        x += column.width;
    }
    // The rule under the captions follows them however far they wrap.
    report::Band& rule = header.addChild();
    rule.height = 1;
    // By now `x` is the sum of the printed widths, so the rule ends where the last column does.
    rule.addRule(0, 0, x);
    if (footers)
        report->summary().height = RowHeight;
    addPageHeader(*report, setup);
    return report;
}

void addPageHeader(report::Report& report, const GridPrintSetup& setup)
{
    // With no header text the page header band is not touched at all, and takes no height from
    // this function.
    if (setup.headerLeft.isEmpty() && setup.headerCentre.isEmpty() && setup.headerRight.isEmpty())
        return;
    report::Band& header = report.pageHeader();
    header.height = RowHeight + 3;
    const double width = setup.page.bodyWidth();
    const std::pair<const QString*, Qt::Alignment> parts[] = {
        {&setup.headerLeft, Qt::AlignLeft}, {&setup.headerCentre, Qt::AlignHCenter}, {&setup.headerRight, Qt::AlignRight}};
    for (const auto& [text, alignment] : parts) {
        // Each text gets the full body width and differs only in alignment, so the centre one
        // stays in the middle of the page however long the left one is.
        if (!text->isEmpty())
            header.addText(QRectF(0, 0, width, RowHeight), *text).alignment = alignment | Qt::AlignVCenter;
    }
}

void previewGrid(DataGrid& grid, const GridPrintSetup& setup)
{
    std::unique_ptr<report::Report> printout;
    try {
        // Only the building is guarded: a db::Error here is shown and no preview opens, while an
        // exception from show() goes on to the caller.
        printout = gridReport(grid, setup);
    } catch (const db::Error& e) {  // the rest of the rows could not be read
        ui::dialogs().info(e.message());
        return;
    }
    report::show(*printout, report::Destination::Screen, &grid);
}

}  // namespace grid
