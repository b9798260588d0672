#include "platform/db/lookupcombo.h"

#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

namespace db {

namespace {

constexpr int KeyRole = Qt::UserRole + 1;

// Keys of different integer widths (INTEGER, BIGINT) or texts compare by
// value: a key that is a whole number by its number, any other by its text.
QString keyText(const QVariant& key)
{
    bool number = false;
    const qint64 value = key.toLongLong(&number);
    return number ? QString::number(value) : key.toString();
}

}  // namespace

LookupCombo::LookupCombo(QWidget* parent) : QComboBox(parent), model_(new QStandardItemModel(this))
{
    // Column 0 holds the closed box's text and the key; the others the list
    // fields. The box shows column 0, the first a combo box shows.
    setModel(model_);
    connect(this, &QComboBox::activated, this, [this](int row) {
        key_ = model_->item(row, 0)->data(KeyRole);
        emit keyChosen(key_);
    });
}

void LookupCombo::setLookup(Query* list, const QString& keyField, const QStringList& listFields,
                            const QStringList& closedFields)
{
    if (list_)
        disconnect(list_, nullptr, this, nullptr);
    list_ = list;
    keyField_ = keyField;
    listFields_ = listFields;
    closedFields_ = closedFields;
    model_->clear();
    model_->setColumnCount(1 + int(listFields.size()));
    if (list_) {
        connect(list_, &Query::opened, this, &LookupCombo::reload);
        connect(list_, &Query::closed, this, [this] {
            if (!list_->isReopening())  // the open that follows reloads
                reload();
        });
        for (auto signal : {&Query::rowInserted, &Query::rowRemoved, &Query::rowChanged})
            connect(list_, signal, this, &LookupCombo::reload);
    }
    reload();
}

// The rows are read when they are first needed (a row to show, the list
// dropped down, the box taking the focus, a key or the wheel): a window full
// of lookup boxes then costs nothing while their lists are opened and
// reopened unseen.
void LookupCombo::reload()
{
    if (reloading_)
        return;
    model_->setRowCount(0);
    rowsByKey_.clear();
    stale_ = list_ && list_->isOpen();
    setKey(key_);
    emit listReloaded();
}

void LookupCombo::ensureLoaded()
{
    if (!stale_ || reloading_)
        return;
    const QScopedValueRollback guard(reloading_, true);
    stale_ = false;
    Query* list = list_;
    const Field* keyField = list && list->isOpen() ? list->findField(keyField_) : nullptr;
    if (!keyField)
        return;
    while (list->canFetchMore())
        list->fetchMore(256);
    auto textAt = [&](int row, const QString& name) {
        const Field* field = list->findField(name);
        return field ? list->displayTextAt(row, field->index()).trimmed() : QString();
    };
    for (int row = 0; row < list->fetchedCount(); ++row) {
        const QVariant key = list->valueAt(row, keyField->index());
        if (key.isNull())
            continue;  // a row being added to the list
        QStringList closed;
        for (const QString& name : closedFields_)
            closed << textAt(row, name);
        QList<QStandardItem*> items{new QStandardItem(closed.join(QLatin1Char(' ')).trimmed())};
        items.first()->setData(key, KeyRole);
        for (const QString& name : listFields_)
            items << new QStandardItem(textAt(row, name));
        const QString text = keyText(key);
        if (!rowsByKey_.contains(text))  // the first row of a key is the one shown
            rowsByKey_.insert(text, model_->rowCount());
        model_->appendRow(items);
    }
    // Filling an empty box selects its first row: show the key's row instead.
    setCurrentIndex(rowOf(key_));
}

int LookupCombo::rowOf(const QVariant& key) const
{
    return key.isNull() ? -1 : rowsByKey_.value(keyText(key), -1);
}

void LookupCombo::setKey(const QVariant& key)
{
    key_ = key;
    if (!key.isNull())
        ensureLoaded();
    setCurrentIndex(rowOf(key));
}

void LookupCombo::focusInEvent(QFocusEvent* event)
{
    ensureLoaded();
    QComboBox::focusInEvent(event);
}

void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    ensureLoaded();
    listView();  // typed letters search the list window's rows
    QComboBox::keyPressEvent(event);
}

void LookupCombo::wheelEvent(QWheelEvent* event)
{
    ensureLoaded();
    QComboBox::wheelEvent(event);
}

// The list window is made when first wanted: each box would otherwise carry
// a window of some fifteen widgets that every enabling and disabling of the
// box (as its dataset closes and opens) goes through.
QTableView& LookupCombo::listView()
{
    if (!listView_) {
        listView_ = new QTableView(this);
        listView_->horizontalHeader()->hide();
        listView_->verticalHeader()->hide();
        listView_->setShowGrid(false);
        listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
        listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        setView(listView_);
    }
    return *listView_;
}

void LookupCombo::showPopup()
{
    ensureLoaded();
    QTableView& table = listView();
    // Column 0 (the closed text and the key) is out of sight by having no
    // width, not by being hidden: the box measures the list by the rows of
    // that column, and a hidden column's rows measure nothing, which left
    // the list a strip with no row to click.
    table.setColumnWidth(0, 0);
    int width = table.verticalScrollBar()->sizeHint().width() + 2 * table.frameWidth();
    for (int column = 1; column < model_->columnCount(); ++column) {
        table.resizeColumnToContents(column);
        width += table.columnWidth(column);
    }
    table.setMinimumWidth(width);
    QComboBox::showPopup();
}

namespace {

class LookupComboBinding : public FieldBinding {
public:
    LookupComboBinding(Query* dataset, const QString& fieldName, LookupCombo* combo)
        : FieldBinding(dataset, fieldName, combo), combo_(*combo)
    {
        connect(combo, &LookupCombo::keyChosen, this, [this](const QVariant& key) { write(key); });
        // A list reopened after a commit shows the field's row again.
        connect(combo, &LookupCombo::listReloaded, this, [this] { load(); });
    }

protected:
    void display(const Field* field) override { combo_.setKey(field ? field->value() : QVariant()); }

private:
    LookupCombo& combo_;
};

}  // namespace

FieldBinding* bindField(Query* dataset, const QString& fieldName, LookupCombo* editor)
{
    auto* binding = new LookupComboBinding(dataset, fieldName, editor);
    binding->refresh();
    return binding;
}

}  // namespace db
