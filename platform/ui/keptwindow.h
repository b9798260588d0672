#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

// A window made once and kept, for the windows opened again and again:
// building their widgets and datasets anew at every opening costs more than
// the rows they show. The first opening makes it with `parent`, which frees
// it; every later one hands it back after its FormOpen(), which readies it
// as a new window would be. The window empties itself as it closes.
template <class Window>
class KeptWindow {
public:
    Window& open(QWidget* parent)
    {
        if (!window_)
            window_ = new Window(parent);
        else
            window_->FormOpen();
        return *window_;
    }

private:
    QPointer<Window> window_;
};

}  // namespace ui
