#pragma once

#include <QTableView>

namespace grid {

class GridDelegate;
class GridModel;

// The table of a DataGrid. With a preview field, each row is one line
// taller and shows that field's text (a note) under its cells, across the
// columns, in the row's colours.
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape with no cell being edited cancels the row being edited.
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    // The key adds a row: true when it was one that does.
    bool addRowFor(const QKeyEvent& event);
    void tellScreenful();
    void fetchWhileLastRowShows();
    void paintPreview(QPainter& painter, int row);
    QString previewText(int row) const;

    GridModel& model_;
    GridDelegate* delegate_;
    QString previewField_;
    int lineHeight_;
    bool rowInsertion_ = false;
};

}  // namespace grid
