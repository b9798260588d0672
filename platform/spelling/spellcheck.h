#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTextEdit;

namespace spelling {

class Speller;

// Underlines misspelt words as they are typed.
class Highlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    Highlighter(QTextDocument* document, Speller& speller);

protected:
    void highlightBlock(const QString& text) override;

private:
    Speller& speller_;
};

// One pass of the spelling check over a text, from its start: finds the
// misspelt words one after the other (words holding digits or "[" and words
// of one character pass), and makes the changes the user chooses.
class SpellCheck {
public:
    SpellCheck(QTextDocument* document, Speller& speller);

    // Selects the next misspelt word; a null cursor when there is none left.
    // Words the user chose "Change All" for are changed on the way.
    QTextCursor next();
    const QTextCursor& current() const { return current_; }
    QString word() const { return current_.selectedText(); }

    // Changes the current word; the check goes on after the new text.
    void change(const QString& replacement);
    // Changes the current word and every later one like it.
    void changeAll(const QString& replacement);
    // Passes the current word and every later one like it.
    void ignoreAll();

private:
    QTextDocument* document_;
    Speller& speller_;
    QTextCursor current_;
    int position_ = 0;
    QHash<QString, QString> changeAll_;
};

// The spelling dialog over an editor's text: each misspelt word is selected
// in the editor and offered with suggestions ("Ignore", "Ignore All",
// "Change", "Change All", "Add", "Cancel"). Shown through checkSpelling().
class SpellDialog : public QDialog {
    Q_OBJECT

public:
    SpellDialog(QTextEdit* editor, Speller& speller, QWidget* parent = nullptr);
    ~SpellDialog() override;

    // Moves to the next misspelt word; false when the check is complete.
    bool showNext();

    QLineEdit* ChangeTo = nullptr;
    QListWidget* Suggestions = nullptr;
    QLabel* NotFound = nullptr;
    QPushButton* IgnoreButton = nullptr;
    QPushButton* IgnoreAllButton = nullptr;
    QPushButton* ChangeButton = nullptr;
    QPushButton* ChangeAllButton = nullptr;
    QPushButton* AddButton = nullptr;

    void IgnoreClick();
    void IgnoreAllClick();
    void ChangeClick();
    void ChangeAllClick();
    void AddClick();

private:
    void advance();

    QPointer<QTextEdit> editor_;
    Speller& speller_;
    SpellCheck check_;
};

// Runs the spelling dialog over the editor's text from its start and ends
// with "The spelling check is complete.".
void checkSpelling(QTextEdit* editor, Speller& speller);

// Puts the suggestions for the misspelt word at `position` (viewport
// coordinates) at the top of `menu`, with "Add to dictionary" and "Ignore All".
void addSpellingActions(QMenu* menu, QTextEdit* editor, const QPoint& position, Speller& speller,
                        Highlighter* highlighter);

}  // namespace spelling
