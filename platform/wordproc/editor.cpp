/*
 * Edits a document of three texts, body, header and footer, which one QTextEdit shows one at a
 * time, picked by the tabs below it. A file to open is read into a separate document and swapped
 * in whole; documentReplaced() then points the widget, the change signals, the highlighters and
 * the wrapping at the new texts. Whatever refers to the old texts must let go before they are
 * destroyed. Formatting, inserting and most dialogs act through the widget's cursor, hence on the
 * part shown, while the page setup and the speller serve all three.
 */
#include "platform/wordproc/editor.h"

#include "platform/rtf/rtf.h"
#include "platform/rtf/textprops.h"
#include "platform/spelling/spellcheck.h"
#include "platform/spelling/speller.h"
#include "platform/ui/modal.h"
#include "platform/wordproc/dialogs.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFontDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QVBoxLayout>

namespace wordproc {

Editor::Editor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_ = new QTextEdit;
    edit_->setAcceptRichText(true);
    edit_->setTabChangesFocus(false);
    edit_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(edit_, 1);
    tabs_ = new QTabBar;
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->addTab(QStringLiteral("Body"));
    tabs_->addTab(QStringLiteral("Header"));
    tabs_->addTab(QStringLiteral("Footer"));
    layout->addWidget(tabs_);

    giveUsualFont(document_);
    // Connected after the tabs are added, because the first addTab() already changes the current
    // index and would call showPart() too early. The cast needs the tabs in the order of Part.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { showPart(Part(index)); });
    connect(edit_, &QTextEdit::customContextMenuRequested, this, &Editor::showContextMenu);
    // Mouse presses in a scroll area arrive at its viewport, so the filter has to sit there and
    // not on the widget.
    edit_->viewport()->installEventFilter(this);
    documentReplaced();
}

// New text is written in a letter's usual font until the user picks another.
void Editor::giveUsualFont(rtf::Document& document)
{
    const QFont font(QStringLiteral("Arial"), 11);
    // A default font applies only where the text carries no font of its own.
    for (QTextDocument* text : {document.body(), document.header(), document.footer()})
        text->setDefaultFont(font);
}

Editor::~Editor()
{
    // The highlighters belong to texts the document owns: they go first.
    highlighters_.clear();
    // The widget is a child, deleted by the QWidget destructor after the members are gone. With an
    // empty document of its own it does not hold on to a text destroyed with document_.
    edit_->setDocument(new QTextDocument(edit_));
}

QTextDocument* Editor::text(Part part) const
{
    switch (part) {
    case Part::Header: return document_.header();
    case Part::Footer: return document_.footer();
    default: return document_.body();
    }
}

spelling::Speller& Editor::speller() const
{
    return speller_ ? *speller_ : spelling::Speller::program();
}

// The speller is not owned and must outlive its use here; null goes back to the program's shared
// one. The highlighters are bound to a speller when made, so they are made anew.
void Editor::setSpeller(spelling::Speller* speller)
{
    speller_ = speller;
    attachHighlighters();
}

void Editor::attachHighlighters()
{
    highlighters_.clear();
    if (!spellingOn_)
        return;
    // Body, header, footer: showContextMenu() finds the highlighter of the shown part by its
    // number, so this order must stay that of Part.
    for (QTextDocument* text : {document_.body(), document_.header(), document_.footer()})
        highlighters_.push_back(std::make_unique<spelling::Highlighter>(text, speller()));
}

void Editor::setSpellingUnderlined(bool on)
{
    spellingOn_ = on;
    attachHighlighters();
}

void Editor::showPart(Part part)
{
    part_ = part;
    // Changing the tab calls this method again through currentChanged. That inner call finds the
    // index already right and goes no deeper.
    if (tabs_->currentIndex() != int(part))
        tabs_->setCurrentIndex(int(part));
    edit_->setDocument(text(part));
    applyWrap();
    emit partChanged(part);
}

// Must follow every exchange of the texts, and come before the old ones are destroyed, since the
// widget shows an old text until setDocument() here.
void Editor::documentReplaced()
{
    document_.applyDefaultTab();
    edit_->setDocument(text(part_));
    for (QTextDocument* text : {document_.body(), document_.header(), document_.footer()}) {
        // Disconnecting first leaves one connection to each text, even if this one was connected
        // before.
        disconnect(text, &QTextDocument::modificationChanged, this, nullptr);
        // Reports the state of the whole document, not of the one text that changed: a header
        // turned clean does not hide a changed body.
        connect(text, &QTextDocument::modificationChanged, this, [this] { emit modificationChanged(isModified()); });
    }
    attachHighlighters();
    applyWrap();
    emit modificationChanged(isModified());
}

void Editor::setModified(bool modified)
{
    document_.setModified(modified);
    // Sent even when the state was the same already, so listeners are up to date after a load or a
    // save.
    emit modificationChanged(modified);
}

bool Editor::load(const QString& path, QString* error)
{
    // Read into texts of their own, which no window lays out as they grow,
    // then put in place of the ones shown. A file that cannot be read
    // leaves the text in the window as it was.
    rtf::Document read;
    if (!readApart(path, read, error))
        return false;
    takeDocument(read, path);
    return true;
}

bool Editor::readApart(const QString& path, rtf::Document& read, QString* error) const
{
    // The new document starts from the page, the default tab and the font in use here, before the
    // file is read into it.
    read.page = document_.page;
    read.defaultTab = document_.defaultTab;
    for (QTextDocument* text : {read.body(), read.header(), read.footer()})
        text->setDefaultFont(document_.body()->defaultFont());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    rtf::readDocument(file.readAll(), read);
    return true;
}

void Editor::takeDocument(rtf::Document& read, const QString& fileName)
{
    // The highlighters hold on to the old texts, which end up in `read` and are destroyed by the
    // caller, so they go before the swap.
    highlighters_.clear();
    document_.swap(read);
    fileName_ = fileName;
    documentReplaced();
    // Comes last, so that nothing done while switching the texts counts as a change by the user.
    setModified(false);
}

bool Editor::save(const QString& path, QString* error)
{
    // On failure the file name and the modified state stay as they were, so the text still counts
    // as unsaved.
    if (!rtf::saveFile(path, document_, error))
        return false;
    fileName_ = path;
    setModified(false);
    return true;
}

void Editor::clear()
{
    document_.clearText();
    fileName_.clear();
    documentReplaced();
    setModified(false);
}

// Unlike clear(), takes a fresh document with its own page setup and the usual font, and goes back
// to the body.
void Editor::renew()
{
    rtf::Document fresh;
    giveUsualFont(fresh);
    highlighters_.clear();
    document_.swap(fresh);
    fileName_.clear();
    part_ = Part::Body;
    // If another part was shown, this runs showPart(), which already needs the fresh texts in
    // place; hence after the swap.
    tabs_->setCurrentIndex(int(part_));
    documentReplaced();
    setModified(false);
}

// Only the body of the file is used, and it goes in at the cursor of the part shown. If the file
// cannot be loaded, nothing is changed.
bool Editor::insertFile(const QString& path, QString* error)
{
    rtf::Document inserted;
    if (!rtf::loadFile(path, inserted, error))
        return false;
    QTextCursor cursor = edit_->textCursor();
    cursor.insertFragment(QTextDocumentFragment(inserted.body()));
    // Pictures come with their images.
    for (QTextBlock block = inserted.body()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QUrl name(format.toImageFormat().name());
                // A fragment names its images but does not hold them; the data is copied under the
                // same name, or the picture could not be drawn.
                edit_->document()->addResource(QTextDocument::ImageResource, name,
                                               inserted.body()->resource(QTextDocument::ImageResource, name));
            }
        }
    }
    return true;
}

bool Editor::loadPart(Part part, const QString& path, QString* error)
{
    rtf::Document loaded;
    // Loaded before the target is cleared, so a failure leaves the part as it was.
    if (!rtf::loadFile(path, loaded, error))
        return false;
    QTextDocument* target = text(part);
    target->clear();
    QTextCursor(target).insertFragment(QTextDocumentFragment(loaded.body()));
    target->setModified(true);
    emit modificationChanged(true);
    return true;
}

bool Editor::savePart(Part part, const QString& path, QString* error)
{
    rtf::Document alone;
    // The part is saved as the body of a document of its own, with this document's page.
    alone.page = document_.page;
    QTextCursor(alone.body()).insertFragment(QTextDocumentFragment(text(part)));
    return rtf::saveFile(path, alone, error, rtf::Format::Rtf);
}

// ---------------------------------------------------------------- formatting

void Editor::mergeCharFormat(const QTextCharFormat& format)
{
    QTextCursor cursor = edit_->textCursor();
    // Without a selection the word at the cursor is formatted. The cursor is a copy, so the user
    // sees no selection appear.
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // Sets the format for typing as well, which matters where there is no word under the cursor.
    edit_->mergeCurrentCharFormat(format);
}

void Editor::toggleBold()
{
    QTextCharFormat format;
    // DemiBold and heavier count as bold, so such text turns normal at the first click.
    format.setFontWeight(edit_->fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
    mergeCharFormat(format);
}

void Editor::toggleItalic()
{
    QTextCharFormat format;
    format.setFontItalic(!edit_->fontItalic());
    mergeCharFormat(format);
}

void Editor::toggleUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(!edit_->fontUnderline());
    mergeCharFormat(format);
}

void Editor::setFontFamily(const QString& family)
{
    QTextCharFormat format;
    format.setFontFamilies({family});
    mergeCharFormat(format);
}

void Editor::setFontSize(double points)
{
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeCharFormat(format);
}

void Editor::setAlignment(Qt::Alignment alignment)
{
    edit_->setAlignment(alignment);
}

void Editor::toggleBullets()
{
    QTextCursor cursor = edit_->textCursor();
    if (QTextList* list = cursor.currentList()) {
        // Out of the list: each paragraph keeps its text, without a bullet.
        const QTextBlock first = edit_->document()->findBlock(cursor.selectionStart());
        const QTextBlock last = edit_->document()->findBlock(cursor.selectionEnd());
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            // Taking a block out of a list leaves the list's indent on it, hence the reset to 0.
            // The format is read after the removal; one read before would still tie the block to
            // the list.
            list->remove(block);
            QTextBlockFormat format = block.blockFormat();
            format.setIndent(0);
            QTextCursor(block).setBlockFormat(format);
            if (block == last)
                break;
        }
        return;
    }
    QTextListFormat format;
    format.setStyle(QTextListFormat::ListDisc);
    cursor.createList(format);
}

// ---------------------------------------------------------------- inserting

void Editor::insertTable(int rows, int columns)
{
    // Callers other than the dialog may pass any number; zero or less becomes 1, which also keeps
    // the division below valid.
    rows = std::clamp(rows, 1, 500);
    columns = std::clamp(columns, 1, 20);
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    // Columns of equal fixed widths across the text, as the page shows them.
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c)
        widths.append(QTextLength(QTextLength::FixedLength, document_.textWidth() / columns - 1));
    format.setColumnWidthConstraints(widths);
    edit_->textCursor().insertTable(rows, columns, format);
}

bool Editor::insertPicture(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    rtf::Picture picture = rtf::pictureFromFile(file.readAll());
    if (picture.kind.isEmpty()) {
        if (error)
            *error = QStringLiteral("No matching object found for %1").arg(path);
        return false;
    }
    // A picture wider than the text is shown at the text's width.
    const double width = document_.textWidth();
    if (picture.ownWidth > width && picture.ownWidth > 0)
        picture.shownSize = QSizeF(width, picture.ownHeight * width / picture.ownWidth);
    QTextCursor cursor = edit_->textCursor();
    rtf::insertPicture(cursor, picture);
    return true;
}

void Editor::insertField(const QString& instruction)
{
    QTextCursor cursor = edit_->textCursor();
    // The field shows its value for page 1 of 1 for now, or "1" if the instruction gives none.
    rtf::insertField(cursor, instruction, rtf::pageFieldValue(instruction, 1, 1).value_or(QStringLiteral("1")));
    // textCursor() gives a copy, so it is set back for the visible cursor to follow the insertion.
    edit_->setTextCursor(cursor);
}

void Editor::insertText(const QString& text)
{
    edit_->textCursor().insertText(text);
}

// ---------------------------------------------------------------- dialogs

void Editor::fontDialog()
{
    QFontDialog dialog(edit_->currentFont(), window());
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    QTextCharFormat format;
    // Takes over only the properties the chosen font sets explicitly; the others stay as they are
    // in the text.
    format.setFont(dialog.selectedFont(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    mergeCharFormat(format);
}

void Editor::paragraphDialog()
{
    ParagraphDialog dialog(edit_->textCursor().blockFormat(), window());
    if (ui::execModal(dialog) == QDialog::Accepted)
        edit_->textCursor().mergeBlockFormat(dialog.format());
}

void Editor::tabStopsDialog()
{
    TabStopsDialog dialog(edit_->textCursor().blockFormat().tabPositions(), window());
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    // Holds nothing but the tab stops, so the selected paragraphs keep their own alignment,
    // margins and spacing.
    QTextBlockFormat format;
    format.setTabPositions(dialog.tabs());
    edit_->textCursor().mergeBlockFormat(format);
}

void Editor::pageLayoutDialog()
{
    PageLayoutDialog dialog(document_.page, window());
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    document_.page = dialog.page();
    // The page is a plain value that no text watches, so the change is marked by hand, or it would
    // not count as unsaved.
    document_.body()->setModified(true);
    applyWrap();
}

void Editor::tableDialog()
{
    TableDialog dialog(window());
    if (ui::execModal(dialog) == QDialog::Accepted)
        insertTable(dialog.Rows->value(), dialog.Columns->value());
}

void Editor::symbolDialog()
{
    SymbolDialog dialog(window());
    if (ui::execModal(dialog) == QDialog::Accepted && !dialog.symbol().isEmpty())
        insertText(dialog.symbol());
}

// ---------------------------------------------------------------- spelling and views

void Editor::checkSpelling()
{
    spelling::checkSpelling(edit_, speller());
    // All texts are marked again, not only the one checked, because they share the speller.
    for (auto& highlighter : highlighters_)
        highlighter->rehighlight();
}

void Editor::showContextMenu(const QPoint& position)
{
    std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu(position));
    if (spellingOn_) {
        spelling::Highlighter* highlighter = highlighters_.empty() ? nullptr : highlighters_[size_t(part_)].get();
        spelling::addSpellingActions(menu.get(), edit_, position, speller(), highlighter);
    }
    menu->exec(edit_->viewport()->mapToGlobal(position));
}

bool Editor::eventFilter(QObject* watched, QEvent* event)
{
    // The right button puts the cursor on the word it points at first, so
    // the suggestions are for that word.
    if (watched == edit_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A selection is left alone, so that Cut and Copy in the menu still apply to it.
        if (mouse->button() == Qt::RightButton && !edit_->textCursor().hasSelection())
            edit_->setTextCursor(edit_->cursorForPosition(mouse->position().toPoint()));
    }
    // The press is passed on, so the editor handles it as usual.
    return QWidget::eventFilter(watched, event);
}

void Editor::setPageWidthWrap(bool on)
{
    pageWidth_ = on;
    applyWrap();
}

void Editor::setWordWrap(bool on)
{
    wordWrap_ = on;
    applyWrap();
}

void Editor::setParagraphSymbols(bool on)
{
    for (QTextDocument* text : {document_.body(), document_.header(), document_.footer()}) {
        // Starts from the text's present option, so only the flags are replaced and settings such
        // as the tab distance stay.
        QTextOption option = text->defaultTextOption();
        option.setFlags(on ? QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                           : QTextOption::Flags());
        text->setDefaultTextOption(option);
    }
}

// No wrapping wins over page width, and the width of the window is the remaining case. The page
// width is a number taken at this moment, so this must run again when the page or the document
// changes.
void Editor::applyWrap()
{
    if (!wordWrap_) {
        edit_->setLineWrapMode(QTextEdit::NoWrap);
    } else if (pageWidth_) {
        // Lines break where they will on the page.
        edit_->setLineWrapMode(QTextEdit::FixedPixelWidth);
        edit_->setLineWrapColumnOrWidth(int(document_.textWidth()));
    } else {
        edit_->setLineWrapMode(QTextEdit::WidgetWidth);
    }
}

}  // namespace wordproc
