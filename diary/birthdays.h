#pragma once

// The clients born in a chosen month, with their addresses, for cards and
// greetings; the list can be written to a spreadsheet.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QButtonGroup;
class QToolButton;
namespace grid {
class DataGrid;
}

class TfrmBirthdays : public QDialog {
    Q_OBJECT

public:
    explicit TfrmBirthdays(QWidget* parent = nullptr);
    ~TfrmBirthdays() override;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    QButtonGroup* Month = nullptr;  // January (1) .. December (12)
    grid::DataGrid* Grid = nullptr;
    QToolButton* ExportButton = nullptr;  // "XL"

    // Lists the clients born in `month` (1 to 12).
    void MonthClick(int month);
    void ExportClick();

protected:
    void done(int result) override;

private:
    void setupUi();
};
