#pragma once

// The main window's eleven grids as the grid filters know them, and the
// rules of saving and loading a filter, without widgets.

#include "platform/grid/columnlayout.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct GridIdentity {
    int id;
    const char* title;       // in the save prompt
    const char* menuPrefix;  // before the filter's title in the load menu
    int right;               // needed to load a filter of the grid; -1: none
    bool needsClient;        // a current client needed to load one
    int page;                // the page the grid is on
    const char* name;        // its layout's subkey, and the name in its snapshots
};

const std::vector<GridIdentity>& gridIdentities();
// Null for an unknown identity.
const GridIdentity* gridIdentity(int id);

// The grid's title between double quotes; empty for an unknown identity.
QString GridTitle(int id);
// The prompt of "Save current grid filter...".
QString saveFilterPrompt(int id);
// A saved filter's item in the load menu.
QString filterMenuCaption(int id, const QString& filterName);

// Why a filter of grid `id` cannot be loaded now; empty when it can.
QString filterLoadRefusal(int id, bool clientCurrent, const std::function<bool(int right)>& hasRight);

// The layout a saved filter's snapshot holds; nothing for one that is
// damaged, of another version or of another grid (the grid is left as it is).
std::optional<grid::ColumnLayout> readFilterSnapshot(const QByteArray& bytes, int id);
extern const char* const UnreadableFilterText;
