#pragma once

#include <QWidget>

#include <functional>

class QTableView;

namespace grid {

// The summary line under a grid: one cell per column of the table, which it
// follows as columns are resized, moved, hidden or scrolled.
class GridFooter : public QWidget {
    Q_OBJECT

public:
    using TextOf = std::function<QString(int column)>;

    GridFooter(QTableView& view, TextOf textOf, QWidget* parent = nullptr);
    // The background of a column's cell; the footer's own for an invalid colour.
    void setColourOf(std::function<QColor(int column)> colourOf) { colourOf_ = std::move(colourOf); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView& view_;
    TextOf textOf_;
    std::function<QColor(int column)> colourOf_;
};

}  // namespace grid
