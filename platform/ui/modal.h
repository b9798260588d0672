#pragma once

#include <functional>

class QDialog;

namespace ui {

// Shows a window modally and returns its result (QDialog::Accepted,
// QDialog::Rejected or the code given to done()). Every modal window of the
// program goes through here, so that tests can drive it.
int execModal(QDialog& dialog);

// Test seam: while a runner is installed, execModal() hands each window to it
// instead of running the window's own event loop. Returns the runner it
// replaces; an empty runner restores the real modal loop.
using ModalRunner = std::function<int(QDialog&)>;
ModalRunner setModalRunner(ModalRunner runner);

// Shows the busy cursor for its lifetime (nests).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_ = false;
};

}  // namespace ui
