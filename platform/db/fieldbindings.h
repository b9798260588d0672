#pragma once

#include "platform/db/query.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTextEdit;
class QTimeEdit;

namespace db {

class DateEdit;

// Binds an editor to a field of a dataset, found by name each time the
// dataset opens. The editor shows the current row's value; when the user
// changes it the dataset goes into edit mode by itself and the field takes
// the new value. The editor is disabled while the dataset is closed (or has
// no such field) and read-only where the field cannot be changed. A binding
// belongs to its editor and goes with it.
class FieldBinding : public QObject {
    Q_OBJECT

public:
    FieldBinding(Query* dataset, const QString& fieldName, QWidget* editor);

    Query* dataset() const { return dataset_; }
    const QString& fieldName() const { return fieldName_; }
    Field* field() const { return field_; }  // null while closed
    QWidget* editor() const { return editor_; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    // Looks the field up again and shows the current row's value.
    void refresh();

protected:
    // Called by the editor's binding for each change the user makes.
    void write(const QVariant& value);
    // The user typed a value the field cannot hold; by default the error is
    // shown and the editor shows the field's value again.
    virtual void valueRejected(const Error& error);

    // Shows the current row's value in the editor.
    void load();

    virtual void display(const Field* field) = 0;  // null: show nothing
    virtual void fit(const Field*) {}           // adapts the editor to the field on open
    virtual void setEditorReadOnly(bool) {}     // editors without a read-only mode revert instead

private:
    void datasetOpened();
    void datasetClosed();
    void datasetMoved();
    void datasetRowChanged(int row);
    bool canChange() const;
    void updateEditor();

    QPointer<Query> dataset_;
    QString fieldName_;
    QWidget* editor_;
    Field* field_ = nullptr;
    bool readOnly_ = false;
    bool loading_ = false;
    bool writing_ = false;
    std::optional<int> openedOn_;  // the row shown as the dataset opened, until it first moves
};

// A line edit's maximum length is the text column's width in the database.
FieldBinding* bindField(Query* dataset, const QString& fieldName, QLineEdit* editor);
// Stores "1" when ticked and "0" when not.
FieldBinding* bindField(Query* dataset, const QString& fieldName, QCheckBox* editor);
// Stores the text shown (chosen from the list or, in an editable combo, typed).
FieldBinding* bindField(Query* dataset, const QString& fieldName, QComboBox* editor);
// An empty date edit stores null.
FieldBinding* bindField(Query* dataset, const QString& fieldName, DateEdit* editor);
// A time of day (hours and minutes as the edit shows them).
FieldBinding* bindField(Query* dataset, const QString& fieldName, QTimeEdit* editor);
// Memos: the plain text.
FieldBinding* bindField(Query* dataset, const QString& fieldName, QPlainTextEdit* editor);
FieldBinding* bindField(Query* dataset, const QString& fieldName, QTextEdit* editor);
// A whole number; the spin box's minimum, shown as its special value text
// (set one), stands for null.
FieldBinding* bindField(Query* dataset, const QString& fieldName, QSpinBox* editor);
// The radio buttons in the box, in their order in it: the checked one stores
// its entry of `values` (by default "0", "1", ...); any other value shows no
// button checked.
FieldBinding* bindField(Query* dataset, const QString& fieldName, QGroupBox* radioButtons,
                        const QStringList& values = {});

}  // namespace db
