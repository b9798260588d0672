#pragma once

#include <QPointer>
#include <QWidget>

namespace ui {

// A window made once and kept, for the windows opened again and again:
// building their widgets and datasets anew at every opening costs more than
// the rows they show. The first opening makes it with `parent`, which frees
// it; every later one for the same parent hands it back after its
// FormOpen(), which readies it as a new window would be; an opening for
// another parent makes it anew, since a window may do what its parent lets
// it. The window empties itself as it closes.
template <class Window>
class KeptWindow {
public:
    Window& open(QWidget* parent)
    {
        if (window_ && window_->parentWidget() != parent)
            delete window_.data();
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
