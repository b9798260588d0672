#pragma once

#include <QString>

class QAbstractItemView;
class QComboBox;

namespace kxtest {

// Drops the list of `combo` down with a click of the mouse, as a user does
// (bringing the pages that hold it to the front first), and checks what the
// user then sees: a list as tall as its rows (as many as
// the box shows at most), each of those rows in sight. Returns what is wrong,
// empty when nothing is; the list is left open.
QString dropDownWithMouse(QComboBox& combo);

// Drops the list down with the mouse and clicks the row `row` in `column` of
// the list; returns what is wrong, empty when nothing is.
QString pickWithMouse(QComboBox& combo, int row, int column = 0);

}  // namespace kxtest
