#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

namespace grid {

class DataGrid;

// The column customising box of a grid: a small window beside it with a
// check box per column; clearing one hides the column, ticking it shows
// the column again. The grid keeps the choice with its layout.
class ColumnChooser : public QDialog {
    Q_OBJECT

public:
    // `columns`: field name and caption of each column offered.
    ColumnChooser(DataGrid& grid, const std::vector<std::pair<QString, QString>>& columns, QWidget* parent = nullptr);
};

}  // namespace grid
