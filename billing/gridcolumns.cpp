/*
 * Sets how a list grid shows its data: the visible columns and their labels, the fields shown as
 * money, and the row colours.
 */
#include "billing/gridcolumns.h"

#include "core/main.h"
#include "platform/grid/datagrid.h"

void ShowColumns(grid::DataGrid& grid, const std::vector<std::pair<const char*, const char*>>& columns)
{
    db::Query& list = *grid.dataset();
    for (int i = 0; i < list.fieldCount(); ++i) {
        db::Field& field = list.fieldAt(i);
        bool shown = false;
        // Each field is compared with the whole list without regard to case; if a name is listed
        // twice, the later label stays.
        for (const auto& [name, label] : columns) {
            if (field.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                field.setDisplayLabel(QLatin1String(label));
                shown = true;
            }
        }
        grid.setColumnHidden(field.name(), !shown);
    }
}

void ShowAsMoney(db::Query& list, std::initializer_list<const char*> fields)
{
    for (const char* name : fields) {
        // A name the dataset lacks is passed over.
        if (db::Field* field = list.findField(QLatin1String(name)))
            field->setCurrency(true);
    }
}

void UsePlainRowColours(grid::DataGrid& grid)
{
    const GridColours colours = mainform ? mainform->gridColours() : GridColours{Qt::white, {}, {}, {}, Qt::black};
    const grid::RowColours plain{colours.privateRow, colours.text};
    // The colours are copied into the function, so a later change of them shows only after another
    // call.
    grid.setRowColours([plain](const grid::GridRow&) { return plain; });
}
