#include "billing/gridcolumns.h"

#include "platform/grid/datagrid.h"

void ShowColumns(grid::DataGrid& grid, const std::vector<std::pair<const char*, const char*>>& columns)
{
    db::Query& list = *grid.dataset();
    for (int i = 0; i < list.fieldCount(); ++i) {
        db::Field& field = list.fieldAt(i);
        bool shown = false;
        for (const auto& [name, label] : columns) {
            if (field.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                field.setDisplayLabel(QLatin1String(label));
                shown = true;
            }
        }
        grid.setColumnHidden(field.name(), !shown);
    }
}
