/*
 * A list whose rows can be edited in place, with loading and saving of its texts as numbered
 * entries in an ini file or the user's settings. A click on the current row or a call to EditRow()
 * puts an edit box over the row; an event filter on that box watches its keys and its focus. Each
 * way out of editing goes through EndEdit(), which keeps or drops the text and lets a callback
 * refuse it. At most one box is open at a time.
 */
#include "diary/editlist.h"

#include "platform/settings/inifile.h"
#include "platform/settings/settings.h"

#include <QKeyEvent>
#include <QMouseEvent>

// ---------------------------------------------------------------- the edit box

TSizeEdit::TSizeEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TSizeEdit::fitText);
}

// Grows and shrinks the box with its text, leaving 15 pixels spare. A MaxWidth of 0 means no
// limit.
void TSizeEdit::fitText()
{
    const int wanted = fontMetrics().horizontalAdvance(text()) + 15;
    resize(MaxWidth > 0 ? std::min(wanted, MaxWidth) : wanted, height());
}

// ---------------------------------------------------------------- the list

TEditListBox::TEditListBox(QWidget* parent) : QListWidget(parent) {}

QStringList TEditListBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << item(i)->text();
    return items;
}

void TEditListBox::SetItems(const QStringList& items)
{
    // An open edit is dropped before the rows go, since its row number would no longer fit the new
    // list.
    EndEdit(false);
    clear();
    addItems(items);
}

namespace {
QString itemKey(int number) { return QStringLiteral("Item%1").arg(number); }
}  // namespace

// Stores the rows from Item1 on, at most MaxCount of them when that is above zero. Rows beyond the
// limit stay in the list but aren't stored.
void TEditListBox::SaveToStorage()
{
    if (!Persist.Enable)
        return;
    QStringList items = Items();
    if (Persist.MaxCount > 0 && items.size() > Persist.MaxCount)
        items = items.mid(0, Persist.MaxCount);
    if (Persist.Storage == TELPersist::StorageKind::IniFile) {
        settings::IniFile file(Persist.Key);
        for (int i = 0; i < items.size(); ++i)
            file.writeString(Persist.Section, itemKey(i + 1), items.at(i));
        // The empty entry marks the end for the next load. When five rows shrink to three, Item4
        // is emptied and the old Item5 stays behind, but loading stops before it.
        file.writeString(Persist.Section, itemKey(int(items.size()) + 1), QString());
        file.save();
    } else {
        settings::UserSettings key(Persist.Key);
        for (int i = 0; i < items.size(); ++i)
            key.writeString(itemKey(i + 1), items.at(i));
        key.writeString(itemKey(int(items.size()) + 1), QString());
    }
    Persist.Count = int(items.size());
}

void TEditListBox::LoadFromStorage()
{
    if (!Persist.Enable)
        return;
    QStringList items;
    // Both kinds of storage share this loop and differ only in how one entry is read.
    const auto collect = [&](const std::function<QString(const QString&)>& read) {
        for (int number = 1; Persist.MaxCount <= 0 || number <= Persist.MaxCount; ++number) {
            const QString text = read(itemKey(number));
            if (text.isEmpty())
                break;
            items << text;
        }
    };
    if (Persist.Storage == TELPersist::StorageKind::IniFile) {
        const settings::IniFile file(Persist.Key);
        collect([&](const QString& key) { return file.readString(Persist.Section, key); });
    } else {
        const settings::UserSettings key(Persist.Key);
        collect([&](const QString& name) { return key.readString(name); });
    }
    Persist.Count = int(items.size());
    // When nothing is stored, the rows already in the list are kept, so they can serve as
    // defaults; Count is then 0.
    if (!items.isEmpty())
        SetItems(items);
}

void TEditListBox::EditRow(int row)
{
    if (row < 0 || row >= count())
        return;
    // Finishes an edit on another row first, while editor_, editedRow_ and oldText_ still describe
    // it.
    EndEdit(true);
    setCurrentRow(row);
    editedRow_ = row;
    oldText_ = item(row)->text();
    // The box is a child of the viewport because visualItemRect() answers in the viewport's
    // coordinates.
    editor_ = new TSizeEdit(viewport());
    // Must be set before the text, since setText() triggers fitText(), which then narrows the box
    // from the row's full width to that of the text.
    editor_->MaxWidth = viewport()->width();
    const QRect rect = visualItemRect(item(row));
    editor_->setGeometry(rect.left(), rect.top(), rect.width(), rect.height());
    editor_->setText(oldText_);
    editor_->selectAll();
    editor_->installEventFilter(this);
    editor_->show();
    editor_->setFocus();
    if (OnEditStart)
        OnEditStart(row);
}

// Does nothing when no edit is open or one is just ending, so callers needn't check and a callback
// can't start the ending over.
void TEditListBox::EndEdit(bool keep)
{
    if (!editor_ || ending_)
        return;
    ending_ = true;
    // The members are cleared before anything else happens, so code that runs during the ending
    // finds no open edit. The filter is removed before hiding, as hiding takes the focus away and
    // would report another end. Deletion is deferred because the call may come from within the
    // box's own key event.
    TSizeEdit* editor = std::exchange(editor_, nullptr);
    const int row = std::exchange(editedRow_, -1);
    const QString text = editor->text();
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    // The row is checked again, as the list may have become shorter during the edit. The callback
    // runs with the new text already in the row, and a refusal puts the old one back.
    if (keep && row >= 0 && row < count()) {
        item(row)->setText(text);
        bool refuse = false;
        if (OnEditDone)
            OnEditDone(row, text, refuse);
        if (refuse)
            item(row)->setText(oldText_);
    }
    ending_ = false;
    setFocus();
}

void TEditListBox::mousePressEvent(QMouseEvent* event)
{
    QListWidgetItem* clicked = itemAt(event->pos());
    // Worked out before the two calls below, which close the editor and move the current row. A
    // click made while a box is open therefore just ends that edit.
    const bool again = clicked && clicked == currentItem() && !editor_;
    EndEdit(true);
    QListWidget::mousePressEvent(event);
    // A click on the caption already selected (so a double click) edits it.
    if (again && event->button() == Qt::LeftButton)
        EditRow(row(clicked));
}

bool TEditListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // An empty text keeps the box open.
                if (!editor_->text().isEmpty())
                    EndEdit(true);
                // Returning true keeps the key from the box and from a surrounding dialog, where
                // Return could press the default button.
                return true;
            }
            if (key == Qt::Key_Escape) {
                EndEdit(false);
                return true;
            }
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                // Computed first, because EndEdit() resets editedRow_ to -1. Up on row 0 gives -1,
                // so the edit ends and the selection stays.
                const int next = editedRow_ + (key == Qt::Key_Up ? -1 : 1);
                EndEdit(true);
                if (next >= 0 && next < count())
                    setCurrentRow(next);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Queued so that the box isn't hidden in the middle of its own focus change. If the
            // edit has ended by the time the call runs and no other is open, EndEdit() returns at
            // once.
            QMetaObject::invokeMethod(this, [this] { EndEdit(true); }, Qt::QueuedConnection);
        }
    }
    return QListWidget::eventFilter(watched, event);
}
