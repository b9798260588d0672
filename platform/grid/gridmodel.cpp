/*
 * Lays row colours, choice texts and editing rules over a dataset model. Cell requests come
 * through cellData(), which answers for choices, colours and bold and hands whatever is left to
 * the base class. Colours come from a hook whose last answer is kept for one row, so anything that
 * may alter a row has to call forgetRowColours(). Choices and read-only marks are keyed by
 * upper-case field name, and so hold for a field whichever column it stands in.
 */
#include "platform/grid/gridmodel.h"

#include <QBrush>
#include <QFont>
#include <QDebug>

namespace grid {

Choices Choices::yesNo()
{
    // The fallback is index 1, "No", so null and any stored value other than "1" show as "No".
    return {{QStringLiteral("Yes"), QStringLiteral("No")}, {QStringLiteral("1"), QStringLiteral("0")}, 1};
}

Choices Choices::pickList(const QStringList& items) { return {items, items, -1}; }

int Choices::indexOf(const QVariant& value) const
{
    // Null is not looked up, because its text is empty and would match a choice stored as empty
    // text.
    const qsizetype found = value.isNull() ? -1 : stored.indexOf(value.toString());
    return found >= 0 ? int(found) : fallback;
}

QString Choices::textFor(const QVariant& value) const
{
    const int index = indexOf(value);
    return index >= 0 ? texts.value(index) : value.toString();
}

GridModel::GridModel(QObject* parent) : db::DatasetModel(nullptr, parent)
{
    // Rows that change, come, go or move take their colours afresh.
    connect(this, &QAbstractItemModel::dataChanged, this, &GridModel::forgetRowColours);
    connect(this, &QAbstractItemModel::rowsInserted, this, &GridModel::forgetRowColours);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &GridModel::forgetRowColours);
    connect(this, &QAbstractItemModel::rowsMoved, this, &GridModel::forgetRowColours);
    connect(this, &QAbstractItemModel::layoutChanged, this, &GridModel::forgetRowColours);
    connect(this, &QAbstractItemModel::modelReset, this, &GridModel::forgetRowColours);
}

// The kept colours are dropped even when the grid is empty and no dataChanged goes out. The size
// test keeps index() from being asked for row or column -1.
void GridModel::setRowColours(RowColourHook hook)
{
    rowColours_ = std::move(hook);
    forgetRowColours();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::setChoices(const QString& fieldName, Choices choices)
{
    choices_[fieldName.toUpper()] = std::move(choices);
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

const Choices* GridModel::choicesAt(int column) const
{
    const db::Field* field = fieldAt(column);
    // A column without a field takes the same way out as a field without choices. The pointer
    // returned stays good when other fields get choices, as a map does not move its entries.
    const auto found = field ? choices_.find(field->name().toUpper()) : choices_.end();
    return found == choices_.end() ? nullptr : &found->second;
}

void GridModel::setEditable(bool editable) { editable_ = editable; }

void GridModel::setReadOnly(const QString& fieldName, bool readOnly)
{
    if (readOnly)
        readOnly_.insert(fieldName.toUpper());
    else
        readOnly_.remove(fieldName.toUpper());
}

bool GridModel::canEditColumn(int column) const
{
    const db::Field* field = fieldAt(column);
    // The field is tested before dataset() is used, so a column without a field never gets that
    // far.
    return editable_ && field && dataset()->canModify() && !field->isCalculated() && !field->isLookup() &&
           field->type() != db::FieldType::Blob && !readOnly_.contains(field->name().toUpper());
}

QVariant GridModel::cellData(int row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        if (const Choices* choices = choicesAt(column))
            return choices->textFor(db::DatasetModel::cellData(row, column, Qt::EditRole));
        break;
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        const RowColours colours = coloursOf(row);
        const QColor& colour = role == Qt::BackgroundRole ? colours.background : colours.text;
        // An empty QVariant leaves the colour to the view's own palette.
        return colour.isValid() ? QVariant(QBrush(colour)) : QVariant();
    }
    case Qt::FontRole:
        if (coloursOf(row).bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        break;
    default:
        break;
    }
    return db::DatasetModel::cellData(row, column, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = db::DatasetModel::flags(index);
    if (index.isValid() && canEditColumn(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

RowColours GridModel::coloursOf(int row) const
{
    // Rows not fetched yet get no colours, so painting does not put them to the hook.
    if (!rowColours_ || !dataset() || row >= dataset()->fetchedCount())
        return {};
    if (row == colouredRow_)
        return coloured_;
    try {
        coloured_ = rowColours_(GridRow(*dataset(), row));
    } catch (const db::Error& e) {  // a lookup that cannot be read: the grid's own colours
        qWarning() << "row colours failed:" << e.message();
        coloured_ = {};
    }
    // Set after a failure too: the plain colours are kept for the row, so its other cells neither
    // run the hook again nor repeat the warning.
    colouredRow_ = row;
    return coloured_;
}

}  // namespace grid
