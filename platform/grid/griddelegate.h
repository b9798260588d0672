#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

namespace grid {

class GridModel;

// Draws a DataGrid's cells and makes its in-place editors: editors bound to
// the current row's field (a combo box for a choice column, a line edit
// otherwise), which put the dataset into edit mode and write each change
// themselves, as the window's own data-aware editors do. Escape in an
// editor gives the field back the value it had when the editor opened (a
// second Escape, in the grid, cancels the row).
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    GridDelegate(GridModel& model, QObject* parent = nullptr);

    // The height of a row's cells; 0: the whole row. Under a preview line the
    // cells take the row's first line only.
    void setCellHeight(int height) { cellHeight_ = height; }
    // The dataset's row a row of the view shows (-1: none, a group's row),
    // while the view shows the rows filtered or grouped.
    void setRowMapping(std::function<int(int viewRow)> datasetRowOf) { datasetRowOf_ = std::move(datasetRowOf); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The cell editor last made, while it lasts.
    QWidget* openEditor() const { return openEditor_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStyleOptionViewItem cellOption(const QStyleOptionViewItem& option) const;
    void revertField();

    int datasetRowOf(int viewRow) const { return datasetRowOf_ ? datasetRowOf_(viewRow) : viewRow; }

    GridModel& model_;
    std::function<int(int)> datasetRowOf_;
    int cellHeight_ = 0;
    mutable QPointer<QWidget> openEditor_;
    // The field the open editor edits, on which row, and its value then.
    mutable QString editedField_;
    mutable int editedRow_ = -1;
    mutable QVariant valueBefore_;
};

}  // namespace grid
