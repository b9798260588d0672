#pragma once

#include "platform/db/fieldbindings.h"
#include "platform/db/query.h"

#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class QStandardItemModel;
class QTableView;

namespace db {

// A drop-down that picks a row of a lookup list (a dataset) by its key: the
// open list shows some of the list's fields side by side, the closed box
// shows one or more of them separated by blanks, and the value is the key of
// the row chosen. The list is read without moving its current row, when its
// rows are first needed after it was opened, reopened or changed.
class LookupCombo : public QComboBox {
    Q_OBJECT

public:
    explicit LookupCombo(QWidget* parent = nullptr);

    void setLookup(Query* list, const QString& keyField, const QStringList& listFields,
                   const QStringList& closedFields);
    Query* list() const { return list_; }

    // The key of the row shown; null when none.
    QVariant key() const { return key_; }
    // Shows the row with that key, or nothing when the list has none.
    void setKey(const QVariant& key);

    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

signals:
    // The user picked the row with this key.
    void keyChosen(const QVariant& key);
    // The rows were read again from the list.
    void listReloaded();

private:
    QTableView& listView();
    void reload();
    // Reads the list's rows when they have changed since they were last read.
    void ensureLoaded();
    int rowOf(const QVariant& key) const;

    QPointer<Query> list_;
    QString keyField_;
    QStringList listFields_;
    QStringList closedFields_;
    QStandardItemModel* model_;
    QTableView* listView_ = nullptr;
    QHash<QString, int> rowsByKey_;  // the first row of each key, by keyText()
    QVariant key_;
    bool reloading_ = false;
    bool stale_ = false;  // the list has rows not read yet
};

// Stores the key of the row the user picks; shows the row of the field's key.
FieldBinding* bindField(Query* dataset, const QString& fieldName, LookupCombo* editor);

}  // namespace db
