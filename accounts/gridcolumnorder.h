#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace grid {
class DataGrid;
}

namespace accounts {

// A grid's columns: field name and caption, in the order shown.
using GridColumns = std::vector<std::pair<const char*, const char*>>;

// Shows the open dataset of `grid` with only `columns`, under their
// captions and in their order (calculated fields among them), unless the
// user's own layout of the grid orders them otherwise.
void showColumnsInOrder(grid::DataGrid& grid, const GridColumns& columns, bool userLayout);

}  // namespace accounts
