#pragma once

// The printout of a grid: what the grid shows, laid out as a report for the
// print preview (the grid pack's component printer).

#include "platform/report/pagesetup.h"

#include <QString>

#include <memory>

namespace report {
class Report;
}

namespace grid {

class DataGrid;

struct GridPrintSetup {
    report::PageSetup page;          // A4 portrait, 12.7 mm margins
    bool shrinkToPageWidth = false;  // narrower columns when the grid is wider than the page
    QString title;                   // the print job's name
    bool selectedOnly = false;       // only the rows selected in the grid
    bool rowColours = false;         // each row in the colours the grid gives it
    // A line at the top of every page, in three parts (left, centre, right);
    // report::kPageNumber and report::kPageCount stand for the page's number
    // and the number of pages. None when all three are empty.
    QString headerLeft, headerCentre, headerRight;
};

// The grid's visible columns in their order, under their captions and at
// their widths (at 96 pixels an inch); every row the grid holds with the
// texts the grid shows (grouped, every group expanded, a group's row as its
// text in the first column), or the rows selected; its footers under their
// columns. Columns that do not
// fit between the margins are left off, unless they shrink to the page width.
std::unique_ptr<report::Report> gridReport(DataGrid& grid, const GridPrintSetup& setup);

// Gives `report` the setup's line at the top of every page (nothing when
// its three parts are empty).
void addPageHeader(report::Report& report, const GridPrintSetup& setup);

// The grid's printout in the print preview; a failure is shown in an
// information box.
void previewGrid(DataGrid& grid, const GridPrintSetup& setup);

}  // namespace grid
