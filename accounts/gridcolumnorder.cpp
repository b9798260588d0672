/*
 * Shows the listed columns and, without a user layout, moves their header sections into list
 * order.
 */
#include "accounts/gridcolumnorder.h"

#include "billing/gridcolumns.h"
#include "platform/grid/datagrid.h"

#include <QHeaderView>
#include <QTableView>

namespace accounts {

void showColumnsInOrder(grid::DataGrid& grid, const GridColumns& columns, bool userLayout)
{
    ShowColumns(grid, columns);
    if (userLayout)
        return;
    QHeaderView& header = *grid.view().horizontalHeader();
    int visual = 0;
    for (const auto& [field, caption] : columns) {
        // A field without a column takes no place, so the columns after it close up.
        const int column = grid.columnOf(QLatin1String(field));
        if (column >= 0)
            header.moveSection(header.visualIndex(column), visual++);
    }
}

}  // namespace accounts
