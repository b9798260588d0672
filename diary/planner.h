#pragma once

// The scheduling grid: a view of a PlannerModel with a title, a header of
// column captions (and the items that sit in it), a time side bar and the
// cells, in which the user selects cells and items, drags items to other
// times and columns, stretches them by their top and bottom edges, edits
// their text in place and drops things dragged from other widgets. It
// reports what the user did through its signals and leaves the meaning to
// its owner; moves and resizes are applied to the model first and reported
// with the former values, so the owner can put an item back.

#include "diary/plannermodel.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QMimeData;
class QPagedPaintDevice;
class QPlainTextEdit;

namespace planner {

class Planner : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit Planner(QWidget* parent = nullptr);
    ~Planner() override;

    PlannerModel& model() { return *model_; }
    const PlannerModel& model() const { return *model_; }

    // ---- looks
    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    void setSideBarWidth(int width);
    int sideBarWidth() const { return sideBarWidth_; }
    // The height of the caption sections (header items add lines below).
    void setHeaderHeight(int height);
    int headerHeight() const { return headerHeight_; }
    void setRowHeight(int height);
    int rowHeight() const { return rowHeight_; }
    // One width for every column; 0 shares the window's width out.
    void setColumnWidth(int width);
    // What was set (0 while the columns fit the window).
    int columnWidthSetting() const { return columnWidth_; }
    // The width the columns have now.
    int columnWidth() const;
    // Room kept free on the right of each column for selecting its cells.
    void setItemGap(int gap);
    // The longest text the in-place editor takes (0: no limit).
    void setMaxTextLength(int length) { maxTextLength_ = length; }
    // A footer under each column showing how much of its active time is
    // taken by items.
    void setFooterVisible(bool visible);
    bool footerVisible() const { return footerVisible_; }
    // The share of a column's active rows that items cover (0 to 1).
    double completion(int column) const;
    // Pictures for the items' image numbers.
    void setImages(const QList<QPixmap>& images);
    const QList<QPixmap>& images() const { return images_; }

    // ---- scrolling and geometry (viewport coordinates)
    void scrollToRow(int row);
    void scrollToItem(int id);
    int topRow() const;
    QRect cellRect(int column, int row) const;
    QRect itemRect(int id) const;
    // The item under a viewport point (0 for none).
    int itemAt(const QPoint& pos) const;
    // The cell under a viewport point; column or row -1 outside the grid.
    std::pair<int, int> cellAt(const QPoint& pos) const;
    // A header section's rectangle in the header's own coordinates.
    QRect headerSectionRect(int column) const;
    QWidget* headerWidget() const;
    QWidget* sideBarWidget() const;

    // ---- editing in place
    void editItem(int id);
    bool isEditing() const;
    int editedItem() const { return editedId_; }
    QPlainTextEdit* editor() const;
    // Ends the edit in progress, keeping the typed text or not.
    void endEdit(bool accept);

    // ---- hooks
    // Paints one column's header section; false leaves it to the grid.
    std::function<bool(QPainter&, const QRect&, int column)> paintHeaderSection;
    // Whether a drag over the grid may drop here.
    std::function<bool(const QMimeData*, QObject* source)> acceptsDrop;
    // The hint shown over an item (its text without surrounding blanks when unset).
    std::function<QString(int id)> hintText;

    // ---- printing: columns first..last on one page, with `header` above
    void print(QPainter& painter, const QRectF& page, int firstColumn, int lastColumn,
               const QString& header) const;
    // One page per call on the device (a printer or a PDF writer).
    void print(QPagedPaintDevice& device, int firstColumn, int lastColumn, const QString& header) const;

signals:
    // Insert key, or a double click on empty cells: the owner may add an
    // item in the selected cells.
    void insertRequested();
    void itemSelected(int id);
    void itemLeft(int id);
    void itemEditStarted(int id);
    void itemEditEnded(int id, bool accepted);
    void itemMoved(int id, int oldColumn, int oldStart, int oldEnd);
    void itemSized(int id, int oldStart, int oldEnd);
    void deleteRequested(int id);
    // A click on a column's header section; -1 for the side bar's section
    // and the space beyond the last column.
    void headerClicked(int column);
    // Cells selected by the mouse or the keyboard.
    void cellsSelected();
    void contextMenuRequested(const QPoint& globalPos);
    void droppedOnCells(QObject* source, const QMimeData* data);
    void droppedOnItem(int id, QObject* source, const QMimeData* data);
    void columnWidthChanged(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class HeaderArea;
    class SideBarArea;
    class FooterArea;
    friend class HeaderArea;
    friend class SideBarArea;
    friend class FooterArea;

    // Where the painting routines draw: columns first..last from x0, rows
    // first..last from y0 (row 0's top).
    struct Frame {
        int firstColumn = 0;
        int lastColumn = -1;
        int firstRow = 0;
        int lastRow = -1;
        int x0 = 0;
        int y0 = 0;
        int columnWidth = 0;
        bool printing = false;
    };
    enum class Drag { None, Cells, PendingMove, Move, SizeTop, SizeBottom };
    enum class Edge { None, Top, Bottom };

    void modelChanged();
    void updateGeometries();
    int titleHeight() const;
    int headerLineHeight() const;
    int topMargin() const;
    Frame screenFrame() const;
    QRectF itemRectIn(const Frame& frame, int id) const;
    int effectiveGap(int columnWidth) const;
    Edge edgeAt(int id, const QPoint& pos) const;

    void paintCells(QPainter& painter, const Frame& frame) const;
    void paintItems(QPainter& painter, const Frame& frame) const;
    void paintItem(QPainter& painter, const QRectF& rect, int id, bool selected) const;
    void paintHeader(QPainter& painter, const Frame& frame, int left, int top) const;
    void paintHeaderItems(QPainter& painter, const Frame& frame, int left, int top) const;
    void paintSideBar(QPainter& painter, const Frame& frame, int width) const;
    void paintTitle(QPainter& painter, const QRect& rect, const QString& text) const;
    void paintFooter(QPainter& painter, const Frame& frame, int left, int height) const;
    int footerHeight() const;

    void headerPressed(const QPoint& pos, Qt::MouseButton button);
    void headerMoved(QMouseEvent* event);
    void headerReleased();
    int headerItemAt(const QPoint& pos) const;
    int headerBorderAt(const QPoint& pos) const;

    void selectItem(int id);
    void selectCells(const CellRange& range, bool report);
    void moveCellCursor(int columns, int rows, bool extend);
    void selectNeighbourItem(bool forward);
    void applyDrag(const QPoint& pos);
    void finishDrag();
    void placeEditor();
    void ensureCellVisible(int column, int row);
    QString hintFor(int id) const;
    // The tool tip that shows `hint` as plain text.
    static QString toolTipText(const QString& hint);

    PlannerModel* model_;
    HeaderArea* header_;
    SideBarArea* sideBar_;
    FooterArea* footer_;
    bool footerVisible_ = false;
    int maxTextLength_ = 0;
    QString title_;
    int sideBarWidth_ = 45;
    int headerHeight_ = 32;
    int rowHeight_ = 24;
    int columnWidth_ = 0;
    int itemGap_ = 11;
    QList<QPixmap> images_;

    Drag drag_ = Drag::None;
    QPoint pressPos_;
    int dragId_ = 0;
    Item dragOriginal_;
    int pressColumn_ = -1;
    int pressRow_ = -1;
    int anchorRow_ = -1;
    int resizingFrom_ = -1;  // header border drag: the x it started at
    int resizeStartWidth_ = 0;
    std::pair<int, int> dropCell_{-1, -1};
    int dropItem_ = 0;

    QPointer<QPlainTextEdit> editor_;
    int editedId_ = 0;
    bool endingEdit_ = false;
};

}  // namespace planner
