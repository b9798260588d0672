/*
 * Keeps widgets and dataset fields in step in both directions. Dataset signals lead through load()
 * to a subclass's display(), while a user's change goes from the widget's signal to write(), which
 * starts an edit, coerces the value and stores it in the field. Two flags break the loop between
 * them: loading_ drops editor signals raised by showing a value, and writing_ ignores dataset
 * signals raised by storing one. The bindField() overloads build the subclass for a widget and
 * then call refresh(), so a dataset that is already open shows at once.
 */
#include "platform/db/fieldbindings.h"

#include "platform/db/dateedit.h"
#include "platform/db/useraction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/textlimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDebug>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>

#include <optional>
#include <utility>

namespace db {

// The editor becomes the QObject parent, so it deletes the binding. With a null dataset nothing is
// connected, and refresh() then leaves the editor disabled and empty.
FieldBinding::FieldBinding(Query* dataset, const QString& fieldName, QWidget* editor)
    : QObject(editor), dataset_(dataset), fieldName_(fieldName), editor_(editor)
{
    if (!dataset_)
        return;
    connect(dataset_, &Query::opened, this, [this] {
        datasetOpened();
        // The open tells the row it starts on next: that row is shown now.
        openedOn_ = dataset_->currentRow();
    });
    connect(dataset_, &Query::closed, this, &FieldBinding::datasetClosed);
    connect(dataset_, &Query::currentRowChanged, this, &FieldBinding::datasetMoved);
    connect(dataset_, &Query::rowChanged, this, &FieldBinding::datasetRowChanged);
}

void FieldBinding::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    updateEditor();
}

// Needed once after construction: the calls lead to display() and fit(), which a base constructor
// cannot reach in the subclass.
void FieldBinding::refresh()
{
    if (dataset_ && dataset_->isOpen())
        datasetOpened();
    else
        datasetClosed();
}

// The order matters: fit() replaces the length limit of the previous open before load() shows the
// value, since a line edit cuts its text to the limit in force.
void FieldBinding::datasetOpened()
{
    field_ = dataset_->findField(fieldName_);
    if (!field_)
        qWarning() << "an editor is bound to a field the dataset does not have:" << fieldName_;
    fit(field_);
    updateEditor();
    load();
}

// field_ is dropped even during a reopen, while the editor keeps its old text and enabled state. A
// change made in that gap finds canChange() false and is not stored.
void FieldBinding::datasetClosed()
{
    openedOn_.reset();
    field_ = nullptr;
    // A reopen's open shows the new row in place of the old one.
    if (dataset_ && dataset_->isReopening())
        return;
    updateEditor();
    load();
}

void FieldBinding::datasetMoved()
{
    // The exchange makes the skip good for one signal. If the open showed row 0, the first move
    // signal for row 0 is ignored, but going to row 1 and back to 0 loads both times.
    const std::optional<int> openedOn = std::exchange(openedOn_, std::nullopt);
    if (openedOn && dataset_ && *openedOn == dataset_->currentRow())
        return;  // the row the open has just shown
    if (!writing_)
        load();
}

void FieldBinding::datasetRowChanged(int row)
{
    // The row may have changed since the open showed it, so the next move signal must load again
    // even if it names the same row.
    openedOn_.reset();
    if (!writing_ && dataset_ && row == dataset_->currentRow())
        load();
}

bool FieldBinding::canChange() const
{
    return !readOnly_ && field_ && dataset_ && !field_->isCalculated() && dataset_->canModify();
}

void FieldBinding::updateEditor()
{
    editor_->setEnabled(field_ != nullptr);
    // A disabled editor takes no typing: its read-only state waits for the
    // next open rather than going back and forth with every reopen.
    if (field_)
        setEditorReadOnly(!canChange());
}

// Showing a value can make the widget emit its change signal, as a spin box does on setValue();
// loading_ makes write() ignore it. The rollback restores the former flag however display() ends.
void FieldBinding::load()
{
    const QScopedValueRollback guard(loading_, true);
    try {
        display(field_);
    } catch (const Error& e) {  // a blob that cannot be read
        qWarning() << "showing" << fieldName_ << "failed:" << e.message();
        display(nullptr);
    }
}

void FieldBinding::write(const QVariant& value)
{
    if (loading_)
        return;
    // Editors without a read-only mode, such as a check box, have already changed on screen by
    // now; load() puts the field's value back.
    if (!canChange()) {
        load();
        return;
    }
    // The dataset's own change signals must not put back what the user is typing.
    const QScopedValueRollback guard(writing_, true);
    const bool started = runUserAction([this] {
        if (dataset_->state() == DatasetState::Browse)
            dataset_->edit();
    });
    // Both tests are needed: the action can succeed and still leave the dataset in Browse. load()
    // works here although writing_ is set, because that flag is tested only by the dataset's
    // signal handlers.
    if (!started || !isEditing(*dataset_)) {  // refused, or a beforeEdit hook said no
        load();
        return;
    }
    QVariant stored;
    // Coercing apart from setValue() sends a value the field cannot hold to valueRejected(), which
    // a subclass may override, and leaves the field untouched. The dataset stays in edit mode
    // after a rejection.
    try {
        stored = field_->coerce(value);
    } catch (const Error& e) {
        valueRejected(e);
        return;
    }
    if (!runUserAction([&] { field_->setValue(stored); }))
        load();
}

void FieldBinding::valueRejected(const Error& error)
{
    ui::dialogs().error(error.message());
    load();
}

namespace {

// Text editors take no more characters than the text column holds,
// counted as the database counts them.
void fitLength(QLineEdit& edit, const Field* field, int defaultLength)
{
    // A String field of size 30 limits the edit to 30 characters. A number field, or no field,
    // passes 0 and gets back the maxLength the edit had when it was bound.
    const bool sized = field && field->type() == FieldType::String && field->size() > 0;
    ui::limitCharacters(edit, sized ? field->size() : 0);
    if (!sized && edit.maxLength() != defaultLength)
        edit.setMaxLength(defaultLength);
}

// Setting equal text again would still move the cursor to the end and drop the selection and undo
// history.
void showText(QLineEdit& edit, const QString& text)
{
    if (edit.text() != text)
        edit.setText(text);
}

QString textOf(const Field* field) { return field ? field->asString() : QString(); }

// Treats the keystrokes between two loads or editingFinished signals as one run that is accepted
// or undone as a whole. With 12 in a number field, typing "4" stores 4 and "4x" is rejected but
// stays visible; on leaving, the field returns to 12.
class LineEditBinding : public FieldBinding {
public:
    LineEditBinding(Query* dataset, const QString& fieldName, QLineEdit* edit)
        : FieldBinding(dataset, fieldName, edit), edit_(*edit), defaultLength_(edit->maxLength())
    {
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            // Must be read before write(), which may already store the first key. Later keys of
            // the same run leave it alone.
            if (!valueBeforeTyping_ && field())
                valueBeforeTyping_ = field()->value();
            rejection_.clear();
            write(text);
        });
        connect(edit, &QLineEdit::editingFinished, this, &LineEditBinding::finished);
    }

protected:
    // Whatever reloads the editor, such as a move to another row, also ends the run of typing, so
    // an old value or error cannot carry over to the new row.
    void display(const Field* field) override
    {
        rejection_.clear();
        valueBeforeTyping_.reset();
        showText(edit_, textOf(field));
    }
    void fit(const Field* field) override { fitLength(edit_, field, defaultLength_); }
    void setEditorReadOnly(bool readOnly) override { edit_.setReadOnly(readOnly); }
    // Half-typed text ("-", "3/1") stays while the user types; the error is
    // shown only if it is still there when the user leaves the editor.
    void valueRejected(const Error& error) override { rejection_ = error.message(); }

private:
    void finished()
    {
        if (rejection_.isEmpty()) {
            valueBeforeTyping_.reset();
            return;
        }
        // The text typed is refused as a whole: the field goes back to what
        // it held before the typing, not to whatever its first keys made of
        // it ("4" of "4x.5").
        const QString message = rejection_;
        // The field is set back only while the dataset is still editing and only if some key
        // changed it, so a run rejected from its first key stores nothing.
        Field* typedInto = field();
        if (valueBeforeTyping_ && typedInto && dataset() && isEditing(*dataset()) &&
            typedInto->value() != *valueBeforeTyping_)
            runUserAction([&] { typedInto->setValue(*valueBeforeTyping_); });
        // Runs before the dialog and clears rejection_, hence the copy of the message. If the
        // dialog takes the focus and editingFinished comes again, finished() returns early and the
        // error is not shown twice.
        load();
        ui::dialogs().error(message);
    }

    QLineEdit& edit_;
    const int defaultLength_;
    QString rejection_;
    std::optional<QVariant> valueBeforeTyping_;  // the field's value when this run of typing began
};

class CheckBoxBinding : public FieldBinding {
public:
    CheckBoxBinding(Query* dataset, const QString& fieldName, QCheckBox* box)
        : FieldBinding(dataset, fieldName, box), box_(*box)
    {
        // clicked comes from the user's clicks and not from setChecked(), so display() does not
        // trigger a write.
        connect(box, &QCheckBox::clicked, this, [this](bool checked) {
            write(checked ? QStringLiteral("1") : QStringLiteral("0"));
        });
    }

protected:
    void display(const Field* field) override { box_.setChecked(field && field->asBoolean()); }

private:
    QCheckBox& box_;
};

// Handles fixed and editable combos; lineEdit() is null for a fixed one. It keeps the default
// valueRejected(), so text the field cannot hold is reported at the keystroke, not on leaving as
// in a line edit.
class ComboBoxBinding : public FieldBinding {
public:
    ComboBoxBinding(Query* dataset, const QString& fieldName, QComboBox* combo)
        : FieldBinding(dataset, fieldName, combo), combo_(*combo)
    {
        connect(combo, &QComboBox::activated, this, [this](int index) { write(combo_.itemText(index)); });
        if (QLineEdit* edit = combo->lineEdit()) {
            defaultLength_ = edit->maxLength();
            combo->setInsertPolicy(QComboBox::NoInsert);  // typing stores a value, not a new item
            connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { write(text); });
        }
    }

protected:
    void display(const Field* field) override
    {
        const QString text = textOf(field);
        // The match ignores case, and -1 selects no item. The index is set first because selecting
        // an item overwrites the line edit: a field holding "abc" beside an item "ABC" still ends
        // up shown as "abc".
        combo_.setCurrentIndex(combo_.findText(text, Qt::MatchFixedString));
        if (QLineEdit* edit = combo_.lineEdit())
            showText(*edit, text);
    }
    void fit(const Field* field) override
    {
        if (QLineEdit* edit = combo_.lineEdit())
            fitLength(*edit, field, defaultLength_);
    }
    // Covers typing only. An item picked from the list of a read-only combo is put back by
    // write().
    void setEditorReadOnly(bool readOnly) override
    {
        if (QLineEdit* edit = combo_.lineEdit())
            edit->setReadOnly(readOnly);
    }

private:
    QComboBox& combo_;
    int defaultLength_ = 0;
};

class DateEditBinding : public FieldBinding {
public:
    DateEditBinding(Query* dataset, const QString& fieldName, DateEdit* edit)
        : FieldBinding(dataset, fieldName, edit), edit_(*edit)
    {
        // An invalid QDate is turned into an empty QVariant, so clearing the edit stores null
        // rather than an invalid date.
        connect(edit, &DateEdit::dateEdited, this,
                [this](const QDate& date) { write(date.isValid() ? QVariant(date) : QVariant()); });
    }

protected:
    void display(const Field* field) override { edit_.setDate(field ? field->asDate() : QDate()); }
    void setEditorReadOnly(bool readOnly) override { edit_.setReadOnly(readOnly); }

private:
    DateEdit& edit_;
};

// A time of day; the user's changes only (the program's own showing of the
// field's value is not written back).
class TimeEditBinding : public FieldBinding {
public:
    TimeEditBinding(Query* dataset, const QString& fieldName, QTimeEdit* edit)
        : FieldBinding(dataset, fieldName, edit), edit_(*edit)
    {
        connect(edit, &QTimeEdit::userTimeChanged, this, [this](const QTime& time) {
            // The signal also follows setTime(), hence showing_. The comparison drops signals that
            // bring no new time.
            if (!showing_ && field() && field()->asTime() != time)
                write(time);
        });
    }

protected:
    void display(const Field* field) override
    {
        showing_ = true;
        // Null looks the same as midnight here, but showing it does not store 00:00; the field
        // stays null until the user changes the time.
        edit_.setTime(field && !field->isNull() ? field->asTime() : QTime(0, 0));
        showing_ = false;
    }
    void setEditorReadOnly(bool readOnly) override { edit_.setReadOnly(readOnly); }

private:
    QTimeEdit& edit_;
    bool showing_ = false;
};

// QPlainTextEdit and QTextEdit alike: the memo's plain text.
template <class Memo>
class MemoBinding : public FieldBinding {
public:
    MemoBinding(Query* dataset, const QString& fieldName, Memo* memo)
        : FieldBinding(dataset, fieldName, memo), memo_(*memo)
    {
        // textChanged also comes from the program's own changes: write only
        // what differs from the field.
        connect(memo, &Memo::textChanged, this, [this] {
            const QString text = memo_.toPlainText();
            if (field() && text != field()->asString())
                write(text);
        });
    }

protected:
    void display(const Field* field) override
    {
        const QString text = textOf(field);
        // setPlainText() would reset the cursor and the undo history, so equal text is left alone.
        if (memo_.toPlainText() != text)
            memo_.setPlainText(text);
    }
    void setEditorReadOnly(bool readOnly) override { memo_.setReadOnly(readOnly); }

private:
    Memo& memo_;
};

class SpinBoxBinding : public FieldBinding {
public:
    SpinBoxBinding(Query* dataset, const QString& fieldName, QSpinBox* spin)
        : FieldBinding(dataset, fieldName, spin), spin_(*spin)
    {
        connect(spin, &QSpinBox::valueChanged, this, [this](int value) {
            if (!field())
                return;
            // The minimum is given up as a number: in a box ranging from 0 to 99, choosing 0
            // stores null and choosing 5 stores 5.
            const QVariant stored = value == spin_.minimum() ? QVariant() : QVariant(value);
            if (stored != field()->value())
                write(stored);
        });
    }

protected:
    void display(const Field* field) override
    {
        const bool isNull = !field || field->isNull();
        // A number outside the box's range is shown clamped to it. load() has loading_ set at this
        // point, so the clamped number is not written to the field.
        spin_.setValue(isNull ? spin_.minimum() : int(field->asInteger()));
    }
    void setEditorReadOnly(bool readOnly) override { spin_.setReadOnly(readOnly); }

private:
    QSpinBox& spin_;
};

// buttons_ and values_ run in parallel, so one index names both a button and the text it stores.
// The buttons are collected once, so any added to the box later are not bound.
class RadioGroupBinding : public FieldBinding {
public:
    RadioGroupBinding(Query* dataset, const QString& fieldName, QGroupBox* box, const QStringList& values)
        : FieldBinding(dataset, fieldName, box), buttons_(box->findChildren<QRadioButton*>())
    {
        for (qsizetype i = 0; i < buttons_.size(); ++i) {
            // Missing entries fall back to the button's index: three buttons with the values "A"
            // and "B" store "A", "B" and "2".
            values_ << (i < values.size() ? values[i] : QString::number(i));
            connect(buttons_[i], &QRadioButton::clicked, this, [this, i] { write(values_[i]); });
        }
    }

protected:
    void display(const Field* field) override
    {
        // Null, no field and an unlisted value all give -1, which equals no index and so clears
        // every button. If two buttons share a value, the first is checked.
        const qsizetype chosen = field && !field->isNull() ? values_.indexOf(field->asString()) : -1;
        for (qsizetype i = 0; i < buttons_.size(); ++i) {
            // Unticking the checked button of a group takes it out of the group's rule.
            buttons_[i]->setAutoExclusive(false);
            buttons_[i]->setChecked(i == chosen);
            buttons_[i]->setAutoExclusive(true);
        }
    }
    // Radio buttons have no read-only mode, so they are disabled one by one while the group box
    // itself stays enabled.
    void setEditorReadOnly(bool readOnly) override
    {
        for (QRadioButton* button : buttons_)
            button->setEnabled(!readOnly);
    }

private:
    QList<QRadioButton*> buttons_;
    QStringList values_;
};

// Refreshes only after the constructor has finished, when the subclass's overrides can be called.
// The returned pointer is owned by the editor.
template <class Binding, class Editor>
FieldBinding* bind(Query* dataset, const QString& fieldName, Editor* editor)
{
    auto* binding = new Binding(dataset, fieldName, editor);
    binding->refresh();
    return binding;
}

}  // namespace

FieldBinding* bindField(Query* dataset, const QString& fieldName, QLineEdit* editor)
{
    return bind<LineEditBinding>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, QCheckBox* editor)
{
    return bind<CheckBoxBinding>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, QComboBox* editor)
{
    return bind<ComboBoxBinding>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, DateEdit* editor)
{
    return bind<DateEditBinding>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, QTimeEdit* editor)
{
    return bind<TimeEditBinding>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, QPlainTextEdit* editor)
{
    return bind<MemoBinding<QPlainTextEdit>>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, QTextEdit* editor)
{
    return bind<MemoBinding<QTextEdit>>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, QSpinBox* editor)
{
    return bind<SpinBoxBinding>(dataset, fieldName, editor);
}

FieldBinding* bindField(Query* dataset, const QString& fieldName, QGroupBox* radioButtons, const QStringList& values)
{
    // Built here rather than through bind(), whose constructor call has no place for the values;
    // the same refresh after construction applies.
    auto* binding = new RadioGroupBinding(dataset, fieldName, radioButtons, values);
    binding->refresh();
    return binding;
}

}  // namespace db
