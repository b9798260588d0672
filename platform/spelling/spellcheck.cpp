/*
 * Finds misspelt words in a QTextDocument and offers three ways to deal with them: underlining, a
 * dialog that walks through the text, and entries in a pop-up menu. All of them split text with
 * wordsOf() and ask a Speller held by reference, so a word added or ignored through one passes in
 * the others that share that Speller. In the dialog, next() selects a word and moves position_
 * behind it, and change() moves it behind the replacement, so a replacement is not itself checked.
 */
#include "platform/spelling/spellcheck.h"

#include "platform/spelling/speller.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace spelling {

namespace {

bool hasDigit(const QString& word)
{
    for (QChar c : word) {
        if (c.isDigit())
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- underlining

Highlighter::Highlighter(QTextDocument* document, Speller& speller) : QSyntaxHighlighter(document), speller_(speller)
{
}

// Qt calls this for a block when its text changes, and setFormat() counts from the block's start
// just as wordsOf() does. A change in the speller's lists alone does not start it, which is why
// the menu's actions call rehighlight().
void Highlighter::highlightBlock(const QString& text)
{
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(Qt::red);
    for (const WordSpan& span : wordsOf(text)) {
        if (!speller_.isCorrect(text.mid(span.start, span.length)))
            setFormat(span.start, span.length, misspelt);
    }
}

// ---------------------------------------------------------------- the check

SpellCheck::SpellCheck(QTextDocument* document, Speller& speller) : document_(document), speller_(speller)
{
}

// Reads each block afresh, starting with the one that holds position_. With a block at 10 holding
// "teh cta", the first call selects 10 to 13 and sets position_ to 13; the second skips "teh"
// because 10 < 13 and selects 14 to 17.
QTextCursor SpellCheck::next()
{
    // Cleared first, so that change(), changeAll() and ignoreAll() do nothing once no word is
    // left.
    current_ = QTextCursor();
    for (QTextBlock block = document_->findBlock(position_); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const WordSpan& span : wordsOf(text)) {
            const int start = block.position() + span.start;
            if (start < position_)
                continue;
            const QString word = text.mid(span.start, span.length);
            if (hasDigit(word) || speller_.isCorrect(word))
                continue;
            QTextCursor cursor(document_);
            cursor.setPosition(start);
            cursor.setPosition(start + span.length, QTextCursor::KeepAnchor);
            // The lookup is by exact spelling: a choice made for "teh" does not cover "Teh".
            const auto automatic = changeAll_.constFind(word);
            if (automatic != changeAll_.constEnd()) {
                // A word chosen for "Change All": changed, and the block read anew.
                cursor.insertText(*automatic);
                // The edit has made text and the remaining spans out of date, so the search starts
                // again behind the inserted text instead of going on in this loop.
                position_ = cursor.position();
                return next();
            }
            current_ = cursor;
            position_ = start + span.length;
            return current_;
        }
    }
    // No block holds this position, so a further call ends at once with a null cursor.
    position_ = document_->characterCount();
    return current_;
}

void SpellCheck::change(const QString& replacement)
{
    if (current_.isNull())
        return;
    // Replaces the selection; an empty replacement deletes the word. Nothing is selected
    // afterwards, so word() is empty until next() finds another.
    current_.insertText(replacement);
    position_ = current_.position();
}

void SpellCheck::changeAll(const QString& replacement)
{
    if (current_.isNull())
        return;
    // Must come before change(), which drops the selection that word() reads.
    changeAll_.insert(word(), replacement);
    change(replacement);
}

// The word goes into the speller, not into this check, so it also passes in later checks with the
// same speller.
void SpellCheck::ignoreAll()
{
    if (!current_.isNull())
        speller_.ignore(word());
}

// ---------------------------------------------------------------- the dialog

SpellDialog::SpellDialog(QTextEdit* editor, Speller& speller, QWidget* parent)
    : QDialog(parent), editor_(editor), speller_(speller), check_(editor->document(), speller)
{
    setWindowTitle(QStringLiteral("Spelling"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:")), 0, 0);
    NotFound = new QLabel;
    NotFound->setStyleSheet(QStringLiteral("font-weight: bold; color: #b00000"));
    grid->addWidget(NotFound, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Change to:")), 1, 0);
    ChangeTo = new QLineEdit;
    grid->addWidget(ChangeTo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:")), 2, 0, Qt::AlignTop);
    Suggestions = new QListWidget;
    grid->addWidget(Suggestions, 2, 1);
    auto* buttons = new QVBoxLayout;
    IgnoreButton = new QPushButton(QStringLiteral("&Ignore"));
    IgnoreAllButton = new QPushButton(QStringLiteral("I&gnore All"));
    ChangeButton = new QPushButton(QStringLiteral("&Change"));
    ChangeAllButton = new QPushButton(QStringLiteral("Change A&ll"));
    AddButton = new QPushButton(QStringLiteral("&Add"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    for (QPushButton* button : {IgnoreButton, IgnoreAllButton, ChangeButton, ChangeAllButton, AddButton, cancel})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
    ChangeButton->setDefault(true);

    // A picked suggestion is copied into ChangeTo, and the change buttons read just that field, so
    // picked and typed replacements take the same path.
    connect(Suggestions, &QListWidget::currentTextChanged, ChangeTo, &QLineEdit::setText);
    connect(Suggestions, &QListWidget::itemDoubleClicked, this, [this] { ChangeClick(); });
    connect(IgnoreButton, &QPushButton::clicked, this, [this] { IgnoreClick(); });
    connect(IgnoreAllButton, &QPushButton::clicked, this, [this] { IgnoreAllClick(); });
    connect(ChangeButton, &QPushButton::clicked, this, [this] { ChangeClick(); });
    connect(ChangeAllButton, &QPushButton::clicked, this, [this] { ChangeAllClick(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

SpellDialog::~SpellDialog() = default;

bool SpellDialog::showNext()
{
    const QTextCursor found = check_.next();
    if (found.isNull())
        return false;
    const QString word = check_.word();
    NotFound->setText(word);
    Suggestions->clear();
    const QStringList suggestions = speller_.suggestions(word);
    Suggestions->addItems(suggestions);
    // Filled after clear(), which can empty the field through the connected signal. Without
    // suggestions it gets the word itself, to be corrected by hand.
    ChangeTo->setText(suggestions.isEmpty() ? word : suggestions.first());
    if (!suggestions.isEmpty())
        Suggestions->setCurrentRow(0);
    if (editor_) {
        editor_->setTextCursor(found);
        editor_->ensureCursorVisible();
    }
    return true;
}

// Accepting means the text was read to its end, while Cancel rejects; checkSpelling() tells the
// two apart by this result.
void SpellDialog::advance()
{
    if (!showNext())
        accept();
}

void SpellDialog::IgnoreClick()
{
    // Nothing needs recording, since next() has already moved past the word; a later occurrence is
    // offered again.
    advance();
}

void SpellDialog::IgnoreAllClick()
{
    check_.ignoreAll();
    advance();
}

void SpellDialog::ChangeClick()
{
    check_.change(ChangeTo->text());
    advance();
}

void SpellDialog::ChangeAllClick()
{
    check_.changeAll(ChangeTo->text());
    advance();
}

void SpellDialog::AddClick()
{
    // A refusal or a failed write keeps the dialog on the same word.
    if (confirmAddToUserList(speller_, check_.word()))
        advance();
}

void checkSpelling(QTextEdit* editor, Speller& speller)
{
    if (!speller.isValid()) {
        ui::dialogs().warning(speller.error());
        return;
    }
    SpellDialog dialog(editor, speller, editor->window());
    // The first search runs before the dialog is shown. If it finds nothing, no dialog appears and
    // the message follows at once; after Cancel there is no message.
    if (dialog.showNext() && ui::execModal(dialog) != QDialog::Accepted)
        return;
    ui::dialogs().info(QStringLiteral("The spelling check is complete."));
}

// ---------------------------------------------------------------- the pop-up menu

void addSpellingActions(QMenu* menu, QTextEdit* editor, const QPoint& position, Speller& speller,
                        Highlighter* highlighter)
{
    const QTextCursor at = editor->cursorForPosition(position);
    const QTextBlock block = at.block();
    const int offset = at.position() - block.position();
    const QString text = block.text();
    for (const WordSpan& span : wordsOf(text)) {
        // Both ends count, so in "teh cat" the offsets 0 to 3 all mean "teh". At least one
        // character separates two words, so no offset fits both.
        if (offset < span.start || offset > span.start + span.length)
            continue;
        const QString word = text.mid(span.start, span.length);
        if (speller.isCorrect(word))
            return;
        // Null for an empty menu; the actions are then appended and no separator is added.
        QAction* first = menu->actions().value(0);
        QList<QAction*> added;
        const QStringList suggestions = speller.suggestions(word);
        for (const QString& suggestion : suggestions) {
            auto* action = new QAction(suggestion, menu);
            // The cursor is built when the action is triggered, from the block's position at that
            // moment, so edits in earlier blocks do not misplace the replacement.
            QObject::connect(action, &QAction::triggered, editor, [editor, block, span, suggestion] {
                QTextCursor cursor(editor->document());
                cursor.setPosition(block.position() + span.start);
                cursor.setPosition(block.position() + span.start + span.length, QTextCursor::KeepAnchor);
                cursor.insertText(suggestion);
            });
            added.append(action);
        }
        if (suggestions.isEmpty()) {
            auto* none = new QAction(QStringLiteral("(no suggestions)"), menu);
            none->setEnabled(false);
            added.append(none);
        }
        auto* add = new QAction(QStringLiteral("Add to dictionary"), menu);
        // The speller is captured by reference and the highlighter as a plain pointer, so both
        // must outlive these actions; the highlighter may be null.
        QObject::connect(add, &QAction::triggered, editor, [&speller, word, highlighter] {
            if (confirmAddToUserList(speller, word) && highlighter)
                highlighter->rehighlight();
        });
        auto* ignore = new QAction(QStringLiteral("Ignore All"), menu);
        QObject::connect(ignore, &QAction::triggered, editor, [&speller, word, highlighter] {
            speller.ignore(word);
            if (highlighter)
                highlighter->rehighlight();
        });
        added << add << ignore;
        menu->insertActions(first, added);
        if (first)
            menu->insertSeparator(first);
        return;
    }
}

}  // namespace spelling
