#pragma once

#include <QTableView>

#include <functional>

namespace grid {

class GridDelegate;
class GridModel;

// The table of a DataGrid. With a preview field, each row is one line
// taller and shows that field's text (a note) under its cells, across the
// columns, in the row's colours. While the grid shows its rows grouped, a
// group's row is drawn across the columns with its expander and text; a
// click on the expander, a double click on the row, or the plus, minus,
// right and left keys on it expand or collapse the group.
class GridView : public QTableView {
    Q_OBJECT

public:
    GridView(GridModel& model, QWidget* parent = nullptr);

    // Empty: no preview line.
    void setPreviewField(const QString& fieldName);
    const QString& previewField() const { return previewField_; }
    // The band under `row` that holds its preview line (empty without one).
    QRect previewRect(int row) const;
    // Insert adds a row, Down on the last row appends one (see DataGrid).
    void setRowInsertion(bool on) { rowInsertion_ = on; }
    // The dataset's row a row of the view shows (-1: none, a group's row),
    // while the view shows the rows filtered or grouped.
    void setRowMapping(std::function<int(int viewRow)> datasetRowOf);
    int datasetRowOf(int viewRow) const { return datasetRowOf_ ? datasetRowOf_(viewRow) : viewRow; }
    // The expander box of a group's row, in the viewport.
    QRect expanderRect(int row) const;

signals:
    // The rows in sight have been painted.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape with no cell being edited cancels the row being edited.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void updateGeometries() override;

private:
    // The key adds a row: true when it was one that does.
    bool addRowFor(const QKeyEvent& event);
    void tellScreenful();
    void fetchWhileLastRowShows();
    void paintPreview(QPainter& painter, int row);
    QString previewText(int row) const;
    void paintGroupRow(QPainter& painter, int row);
    bool isGroupRow(int row) const;
    // Expands or collapses the group of `row`; false for any other row.
    bool setGroupExpanded(int row, bool expanded);

    GridModel& model_;
    GridDelegate* delegate_;
    std::function<int(int)> datasetRowOf_;
    QString previewField_;
    int lineHeight_;
    bool rowInsertion_ = false;
};

}  // namespace grid
