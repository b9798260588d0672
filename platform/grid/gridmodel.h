#pragma once

#include "platform/db/datasetmodel.h"
#include "platform/grid/rowcolours.h"

#include <QSet>
#include <QStringList>

#include <map>

namespace grid {

// The fixed choices of a pick-list or Yes/No column: the texts shown and
// the values stored for them.
struct Choices {
    QStringList texts;
    QStringList stored;
    int fallback = -1;  // the choice shown for any other value; -1: the value itself

    // "Yes" for "1" and "No" for anything else; stores "1" or "0".
    static Choices yesNo();
    // Each item stored as it is shown.
    static Choices pickList(const QStringList& items);

    // The choice a stored value shows; -1 when none.
    int indexOf(const QVariant& value) const;
    QString textFor(const QVariant& value) const;
};

// The dataset model of a DataGrid: adds the row colours, the texts of
// choice columns and in-place editing of the fields the dataset can change.
class GridModel : public db::DatasetModel {
    Q_OBJECT

public:
    explicit GridModel(QObject* parent = nullptr);

    void setRowColours(RowColourHook hook);
    void setChoices(const QString& fieldName, Choices choices);
    const Choices* choicesAt(int column) const;  // null for a plain column

    // Off by default.
    void setEditable(bool editable);
    // A column shown but never edited in place.
    void setReadOnly(const QString& fieldName, bool readOnly);
    bool isEditable() const { return editable_; }
    bool canEdit(const QModelIndex& index) const { return canEditColumn(index.column()); }
    bool canEditColumn(int column) const;

    QVariant cellData(int datasetRow, int column, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Asks the hook again for the next row coloured (the view does so at
    // each paint, as a hook may depend on more than the row, e.g. today).
    void forgetRowColours() { colouredRow_ = -1; }

private:
    RowColours coloursOf(int row) const;

    RowColourHook rowColours_;
    // The colours of the row coloured last: a view asks for every cell of a
    // row in turn, twice each (background and text).
    mutable int colouredRow_ = -1;
    mutable RowColours coloured_;
    std::map<QString, Choices> choices_;  // by upper-case field name
    QSet<QString> readOnly_;              // upper-case field names
    bool editable_ = false;
};

}  // namespace grid
