#pragma once

#include <QDialog>

namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// The grid filter editor: the saved grid filters by their titles, renamed
// in the grid and deleted with the navigator (after the usual question).
// Closing it closes the filters and fills the Grid Filters menu again.
class TfrmGridFilterEditor : public QDialog {
    Q_OBJECT

public:
    explicit TfrmGridFilterEditor(QWidget* parent = nullptr);
    ~TfrmGridFilterEditor() override;

    grid::DataGrid* cxGrid1 = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
};
