/*
 * Shows each row of a comments dataset as a panel of wrapped text, sized so that a set number of
 * panels fills the height of the list. The delegate asks the list for its viewport, panel count
 * and colour each time it measures or paints, so it keeps no copy that could go stale. A reset,
 * new columns or replaced rows in the model all lead to showTexts, which chooses the text column
 * again and loads the remaining rows.
 */
#include "billing/commentpanels.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int kMargin = 4;

class PanelDelegate : public QStyledItemDelegate {
public:
    explicit PanelDelegate(CommentPanels& list) : QStyledItemDelegate(&list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const QSize room = list_.viewport()->size();
        // A viewport 400 pixels high with 4 panels gives 100 each. In a low window the floor of
        // three text lines wins, and the list scrolls instead. The count divides here, so it must
        // not be zero.
        return QSize(room.width(), std::max(room.height() / list_.panelsHigh(), 3 * list_.fontMetrics().height()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool current = option.state & QStyle::State_Selected;
        const QRect panel = option.rect.adjusted(1, 1, -1, -1);
        painter->save();
        painter->fillRect(panel, current ? list_.currentColour() : option.palette.color(QPalette::Base));
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawRect(panel);
        painter->setPen(current ? QColor(Qt::black) : option.palette.color(QPalette::Text));
        painter->setClipRect(panel);
        painter->drawText(panel.adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    CommentPanels& list_;
};

}  // namespace

CommentPanels::CommentPanels(db::Query& comments, int panelsHigh, const QColor& current, QWidget* parent)
    : QListView(parent), model_(&comments), panelsHigh_(panelsHigh), current_(current)
{
    setItemDelegate(new PanelDelegate(*this));
    // Holds because sizeHint ignores the row: the view may measure one panel and use that size for
    // the others.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    db::linkView(*this, model_);
    connect(&model_, &QAbstractItemModel::modelReset, this, &CommentPanels::showTexts);
    connect(&model_, &QAbstractItemModel::columnsInserted, this, &CommentPanels::showTexts);
    connect(&model_, &db::DatasetModel::rowsReplaced, this, &CommentPanels::showTexts);
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (onPicked)
            onPicked();
    });
    // The signals above report later changes only, so what the dataset holds already is shown
    // here.
    showTexts();
}

void CommentPanels::showTexts()
{
    const int column = model_.columnOf(QStringLiteral("DESCRIP"));
    // The column is missing while the dataset has no columns yet; columnsInserted then brings
    // another try.
    if (column >= 0)
        setModelColumn(column);
    // A practice keeps a few dozen comments at most: all of them are listed
    // at once (the view would fetch more only for its first column).
    while (model_.canFetchMore({}))
        model_.fetchMore({});
}

void CommentPanels::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    doItemsLayout();  // the panels take their share of the new height
}
