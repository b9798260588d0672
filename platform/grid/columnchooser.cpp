/*
 * Builds a window with a check box per offered column, each ticked when the grid shows that
 * column; toggling one changes the grid at once.
 */
#include "platform/grid/columnchooser.h"

#include "platform/grid/datagrid.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace grid {

ColumnChooser::ColumnChooser(DataGrid& grid, const std::vector<std::pair<QString, QString>>& columns, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Customize"));
    setWindowFlags(windowFlags() | Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    for (const auto& [field, caption] : columns) {
        auto* box = new QCheckBox(caption);
        box->setObjectName(field);
        box->setChecked(!grid.isColumnHidden(field));
        // Connected after setChecked, so setting the starting state does not call back into the
        // grid.
        connect(box, &QCheckBox::toggled, &grid, [&grid, field](bool shown) { grid.setColumnHidden(field, !shown); });
        layout->addWidget(box);
    }
    layout->addStretch();
}

}  // namespace grid
