#include "platform/grid/griddelegate.h"

#include "platform/db/fieldbindings.h"
#include "platform/grid/gridmodel.h"

#include "platform/db/useraction.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace grid {

namespace {

// A combo box of fixed choices bound to a field: shows the choice of the
// stored value and stores the value of the choice picked.
class ChoiceBinding : public db::FieldBinding {
public:
    ChoiceBinding(db::Query* dataset, const QString& fieldName, QComboBox* combo, Choices choices)
        : db::FieldBinding(dataset, fieldName, combo), combo_(*combo), choices_(std::move(choices))
    {
        combo->addItems(choices_.texts);
        connect(combo, &QComboBox::activated, this, [this](int index) { write(choices_.stored.value(index)); });
    }

protected:
    void display(const db::Field* field) override
    {
        combo_.setCurrentIndex(field ? choices_.indexOf(field->value()) : -1);
    }

private:
    QComboBox& combo_;
    const Choices choices_;
};

}  // namespace

GridDelegate::GridDelegate(GridModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

QStyleOptionViewItem GridDelegate::cellOption(const QStyleOptionViewItem& option) const
{
    QStyleOptionViewItem cell(option);
    if (cellHeight_ > 0)
        cell.rect.setHeight(std::min(cellHeight_, option.rect.height()));
    return cell;
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, cellOption(option), index);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    db::Query* dataset = model_.dataset();
    const db::Field* field = model_.fieldAt(index.column());
    // The editors write to the dataset's current row: none while the
    // dataset has not (or could not) come to this row.
    const int row = datasetRowOf(index.row());
    if (!dataset || !field || row < 0 || row != dataset->currentRow() || !model_.canEdit(index))
        return nullptr;
    editedField_ = field->name();
    editedRow_ = row;
    valueBefore_ = field->value();
    if (const Choices* choices = model_.choicesAt(index.column())) {
        auto* combo = new QComboBox(parent);
        (new ChoiceBinding(dataset, field->name(), combo, *choices))->refresh();
        openEditor_ = combo;
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    db::bindField(dataset, field->name(), edit);
    openEditor_ = edit;
    return edit;
}

bool GridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        watched == openEditor_)
        revertField();
    return QStyledItemDelegate::eventFilter(watched, event);  // closes the editor
}

// What the editor wrote as the user typed goes: the field has its value
// from before the editor opened.
void GridDelegate::revertField()
{
    db::Query* dataset = model_.dataset();
    db::Field* field = dataset ? dataset->findField(editedField_) : nullptr;
    if (!field || !db::isEditing(*dataset) || dataset->currentRow() != editedRow_)
        return;
    db::runUserAction([&] {
        if (field->value() != valueBefore_)
            field->setValue(valueBefore_);
    });
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, cellOption(option), index);
}

}  // namespace grid
