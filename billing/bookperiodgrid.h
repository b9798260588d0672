#pragma once

// The account books' period grids: every line of a period, whatever its
// account, to be checked and corrected in place, printed and exported. No
// line is added here: a line belongs to an account, which only the account
// book's screen gives it.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <utility>
#include <vector>

class QToolButton;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

namespace billing {

struct PeriodGridSetup {
    const char* caption;
    const char* linesTable;
    const char* accountTable;
    const char* accountKey;
    QStringList modifyColumns;
    const char* accountCaption;    // the column of the account's name
    const char* reconciledColumn;  // RECON or RECONCILED
    bool vatFooter;  // "sum is 0.00" under the VAT
};

class TPeriodGrid : public QDialog {
    Q_OBJECT

public:
    ~TPeriodGrid() override;

    QDate PeriodFrom;
    QDate PeriodTo;

    db::Transaction IBTransaction1;
    db::Query lines;

    db::Navigator* Navigator = nullptr;
    QToolButton* PreviewButton = nullptr;
    QToolButton* ExportButton = nullptr;  // "XL"
    grid::DataGrid* Grid = nullptr;

    // The grid's printout in the print preview; its rows to a spreadsheet.
    void PreviewClick();
    void ExportClick();

protected:
    TPeriodGrid(const PeriodGridSetup& setup, QWidget* parent);

    // Opens the period's lines when the window shows.
    void showEvent(QShowEvent* event) override;
    // Esc does not close the grid.
    void keyPressEvent(QKeyEvent* event) override;
    // What was changed is committed as the window goes; when that fails the
    // message is shown and the window stays.
    void done(int result) override;

private:
    void setupUi();
    void openLines();
    void showColumns();

    const PeriodGridSetup& setup_;
};

// "Kestrix Expenditure Preview".
class TfrmExpenditurePreview : public TPeriodGrid {
    Q_OBJECT
public:
    explicit TfrmExpenditurePreview(QWidget* parent = nullptr);
};

// "Kestrix Income Preview".
class TfrmincomePreview : public TPeriodGrid {
    Q_OBJECT
public:
    explicit TfrmincomePreview(QWidget* parent = nullptr);
};

}  // namespace billing
