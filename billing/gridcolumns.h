#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

namespace db {
class Query;
}
namespace grid {
class DataGrid;
}

// Shows the open dataset of `grid` with only `columns` (field name, label);
// its other fields, keys among them, are hidden. Called when it opens.
void ShowColumns(grid::DataGrid& grid, const std::vector<std::pair<const char*, const char*>>& columns);

// Shows the fields of an open dataset in the workstation's money format.
void ShowAsMoney(db::Query& list, std::initializer_list<const char*> fields);

// Draws every unselected row of `grid` in the main window's private-row
// colour with its grid text colour.
void UsePlainRowColours(grid::DataGrid& grid);
