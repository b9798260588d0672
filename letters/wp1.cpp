/*
 * Runs the letters window: a word processor that can start from a template merged with client and
 * practice data. An opener sets TemplateFile, Values and the numbers first; the first show then
 * merges the template through FormActivate() and ThisIsALetter(). Saving, closing and starting a
 * new text share saveDocument() and recordLetter(), which offers to enter a newly named file in
 * the client's letter table. Recording uses IBTransaction1, while the merge reads on mergeReads_.
 * A window may be destroyed after use or emptied by emptyForNextLetter() and shown again.
 */
#include "letters/wp1.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "letters/InfoU.h"
#include "letters/letterstore.h"
#include "platform/db/query.h"
#include "platform/docprint/docprint.h"
#include "platform/help/helprouter.h"
#include "platform/report/output.h"
#include "platform/rtf/textprops.h"
#include "platform/settings/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"
#include "platform/wordproc/editor.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringListModel>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

// Called, when set, both from the destructor and after a window has been emptied for reuse. In the
// first case the window is about to go, so the handler must not keep the pointer.
std::function<void(TWPForm*)> TWPForm::Closed;

namespace {

const QString PrintTitle = QStringLiteral("Kestrix Letter");
const QString FileFilter = QStringLiteral("Rich Text Files (*.rtf);;HTML Files (*.htm *.html);;Text Files (*.txt);;All Files (*)");
const QString RtfFilter = QStringLiteral("Rich Text Files (*.rtf)");
const QSize FirstSize(900, 700);

// Used in the constructor's initialisers, so DataModule2 must exist before a letters window is
// made; there is no null check here, unlike in clientCurrent().
db::Connection& practiceConnection()
{
    return DataModule2->IBDatabase1;
}

bool clientCurrent()
{
    return DataModule2 && DataModule2->Patient_search.isOpen() && !DataModule2->Patient_search.isEmpty();
}

// Blank columns leave no double space: "Dr", "" and "Lee" give "Dr Lee".
QString joined(db::Query& row, const QStringList& columns)
{
    QStringList parts;
    for (const QString& column : columns) {
        const QString value = row.field(column).asString().trimmed();
        if (!value.isEmpty())
            parts << value;
    }
    return parts.join(u' ');
}

// The font families the toolbar offers, listed once for every letters window:
// asking the font database for them again costs a good part of opening a
// letter. Listed anew when the fonts of the computer change.
QStringListModel* fontFamilies()
{
    static QStringListModel* families = [] {
        auto* model = new QStringListModel(QFontDatabase::families(), qApp);
        // The font boxes share this one model, so a single new list updates them in every open
        // window. The application owns the model, which therefore outlives the windows.
        QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, model,
                         [model] { model->setStringList(QFontDatabase::families()); });
        return model;
    }();
    return families;
}

}  // namespace

TWPForm::TWPForm(QWidget* parent)
    : QDialog(parent), IBTransaction1(practiceConnection()), mergeReads_(practiceConnection())
{
    // The merge only reads. Read only and read committed, the transaction
    // starts without the header write every write transaction waits for,
    // may stay open while the window is kept, and sees every commit.
    mergeReads_.setReadOnly(true);
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("wordvorn_word_processor.htm"));
}

TWPForm::~TWPForm()
{
    // Work is committed before the handler runs, so whoever is told of the closing finds it
    // already saved if the commit succeeded.
    commitOpenWork();
    if (Closed)
        Closed(this);
}

// A commit error is dropped, since the destructor calls this and must not throw. The read only
// merge transaction is left alone.
void TWPForm::commitOpenWork()
{
    if (IBTransaction1.active()) {
        try {
            IBTransaction1.commit();
        } catch (const std::exception&) {
        }
    }
}

// Brings a used window back to the state of a new one without building its menus and toolbar
// again. Nothing is asked about unsaved text, so the closing steps must have run before.
void TWPForm::emptyForNextLetter()
{
    commitOpenWork();
    TemplateFile.clear();
    // A fresh object drops the last letter's values and also takes today's date again, which
    // matters when a window is kept past midnight.
    Values = letters::LetterMerge();
    ConsultantNumber = PractitionerNumber = LetterAccount = 0;
    WPRichText1->renew();
    // Must follow renew(), as it writes the page settings into the document the editor holds at
    // that moment.
    giveLetterPage();
    // setChecked() emits toggled when the state really changes, so a choice the user altered is
    // also put back in the editor, not just in the menu.
    for (const auto& [choice, first] : viewChoices_)
        choice->setChecked(first);
    undo_->setEnabled(false);
    startFolder_.clear();
    // Makes the next show run FormActivate() again and so merge the next template.
    firstActivation_ = true;
    setWindowState(Qt::WindowNoState);
    resize(FirstSize);
    WPRichText1->textEdit()->setFocus();
    if (Closed)
        Closed(this);
}

rtf::Document& TWPForm::document()
{
    return WPRichText1->document();
}

const QString& TWPForm::fileName() const
{
    return WPRichText1->fileName();
}

// ---------------------------------------------------------------- the window

void TWPForm::setupUi()
{
    setWindowTitle(QStringLiteral("WordVorn"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(FirstSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menus = new QMenuBar;
    layout->setMenuBar(menus);
    auto* tools = new QToolBar;
    layout->addWidget(tools);
    // Created before the menus and the toolbar, because both builders take the editor and its text
    // edit from this member and capture them in their handlers.
    WPRichText1 = new wordproc::Editor;
    layout->addWidget(WPRichText1, 1);

    giveLetterPage();
    buildMenus(menus);
    buildToolBar(tools);
    WPRichText1->textEdit()->setFocus();
}

// Gives the document the page settings a letter starts with; used for a new window and for an
// emptied one. A template or a loaded letter may bring its own later.
void TWPForm::giveLetterPage()
{
    rtf::Document& doc = WPRichText1->document();
    doc.page.paperWidth = 11906;
    doc.page.paperHeight = 16838;
    doc.page.marginLeft = doc.page.marginTop = doc.page.marginBottom = 760;
    doc.page.marginRight = 1880;
    doc.page.headerDistance = doc.page.footerDistance = 254;
    doc.defaultTab = 2440;
    doc.headerFooterPages = rtf::HeaderFooterPages::AllPages;
    // The fields above are written straight into the document, so the editor is told once, after
    // the last of them.
    WPRichText1->documentReplaced();
}

void TWPForm::buildMenus(QMenuBar* bar)
{
    wordproc::Editor* editor = WPRichText1;
    QTextEdit* edit = editor->textEdit();
    // Adds a menu entry with an optional shortcut and returns it, so that a caller can keep the
    // action, as undo_ does. With no keys given the shortcut is empty.
    auto add = [this](QMenu* menu, const QString& text, auto handler, const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, QStringLiteral("&New"), [this] { New1Click(); });
    add(file, QStringLiteral("Open"), [this] { Open1Click(); }, QKeySequence::Open);
    add(file, QStringLiteral("&Save"), [this] { Save1Click(); }, QKeySequence::Save);
    add(file, QStringLiteral("Save &As"), [this] { SaveAs1Click(); });
    add(file, QStringLiteral("&Insert File ..."), [this] { InsertFile1Click(); });
    add(file, QStringLiteral("Document Description..."), [this] { DocumentDescription1Click(); });
    // The numbers 1 and 2 are passed through SavePart() and LoadPart(), which cast them to
    // wordproc::Editor::Part, so they must agree with that enum.
    for (const auto& [caption, part] : {std::pair{QStringLiteral("Header"), 1}, std::pair{QStringLiteral("Footer"), 2}}) {
        QMenu* sub = file->addMenu(caption);
        // A copy for the lambdas to capture, since they run long after the loop has ended.
        const int which = part;
        add(sub, QStringLiteral("Save"), [this, which] { SavePart(which); });
        add(sub, QStringLiteral("Load"), [this, which] { LoadPart(which); });
    }
    QMenu* printed = file->addMenu(QStringLiteral("Print Header&&Footer"));
    auto* choices = new QActionGroup(printed);
    const std::pair<QString, rtf::HeaderFooterPages> pages[] = {
        {QStringLiteral("never"), rtf::HeaderFooterPages::Never},
        {QStringLiteral("on all pages"), rtf::HeaderFooterPages::AllPages},
        {QStringLiteral("not on first page"), rtf::HeaderFooterPages::NotFirstPage},
        {QStringLiteral("only on first page"), rtf::HeaderFooterPages::OnlyFirstPage},
    };
    for (const auto& [caption, choice] : pages) {
        QAction* action = printed->addAction(caption);
        action->setCheckable(true);
        choices->addAction(action);
        const rtf::HeaderFooterPages value = choice;
        // Bound to triggered, not toggled: the tick set when the menu opens then neither changes
        // the document nor marks it as modified.
        connect(action, &QAction::triggered, this, [this, value] {
            document().headerFooterPages = value;
            // The choice lives outside the text documents, so nothing else would mark the letter
            // as changed and closing would not offer to save it.
            document().body()->setModified(true);
        });
        // The tick follows the document (a loaded letter brings its own).
        connect(printed, &QMenu::aboutToShow, action, [this, action, value] {
            action->setChecked(document().headerFooterPages == value);
        });
    }
    file->addSeparator();
    add(file, QStringLiteral("Print"), [this] { PrintDirect(); });
    add(file, QStringLiteral("Print ..."), [this] { PrintWithDialog(); }, QKeySequence::Print);
    add(file, QStringLiteral("Print page range...."), [this] { PrintPageRange(); });
    add(file, QStringLiteral("Preview"), [this] { Preview1Click(); });
    file->addSeparator();
    add(file, QStringLiteral("Close"), [this] { close(); });

    QMenu* editMenu = bar->addMenu(QStringLiteral("&Edit"));
    undo_ = add(editMenu, QStringLiteral("&Undo ..."), [edit] { edit->undo(); }, QKeySequence::Undo);
    undo_->setEnabled(false);
    // The entry follows the text edit's own undo state, starting disabled because there is nothing
    // to undo yet.
    connect(edit, &QTextEdit::undoAvailable, undo_, &QAction::setEnabled);
    QAction* undoEnabled = editMenu->addAction(QStringLiteral("Undo Enabled"));
    undoEnabled->setCheckable(true);
    undoEnabled->setChecked(true);
    // Bound to toggled, so the reset in emptyForNextLetter() takes effect as well as a click. Each
    // of the three texts has its own undo history, and Qt clears that history when undo is
    // switched off.
    connect(undoEnabled, &QAction::toggled, this, [this](bool on) {
        for (QTextDocument* text : {document().body(), document().header(), document().footer()})
            text->setUndoRedoEnabled(on);
    });
    add(editMenu, QStringLiteral("Cut"), [edit] { edit->cut(); }, QKeySequence::Cut);
    add(editMenu, QStringLiteral("Copy"), [edit] { edit->copy(); }, QKeySequence::Copy);
    add(editMenu, QStringLiteral("Paste"), [edit] { edit->paste(); }, QKeySequence::Paste);
    // Works on the selection alone; with nothing selected it leaves the text as it is.
    add(editMenu, QStringLiteral("Delete"), [edit] { edit->textCursor().removeSelectedText(); });
    add(editMenu, QStringLiteral("Select &All"), [edit] { edit->selectAll(); }, QKeySequence::SelectAll);

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    QAction* wysiwyg = view->addAction(QStringLiteral("WYSIWYG"));
    wysiwyg->setCheckable(true);
    wysiwyg->setChecked(true);
    connect(wysiwyg, &QAction::toggled, editor, &wordproc::Editor::setPageWidthWrap);
    QAction* wrap = view->addAction(QStringLiteral("WordWrap"));
    wrap->setCheckable(true);
    wrap->setChecked(true);
    connect(wrap, &QAction::toggled, editor, &wordproc::Editor::setWordWrap);
    QMenu* special = view->addMenu(QStringLiteral("Special"));
    QAction* symbols = special->addAction(QStringLiteral("Paragraph Symbols"));
    symbols->setCheckable(true);
    connect(symbols, &QAction::toggled, editor, &wordproc::Editor::setParagraphSymbols);
    // Pairs each tickable choice with its starting state for emptyForNextLetter(). The states must
    // match the setChecked() calls above, and a new choice has to be added here or it carries over
    // into the next letter.
    viewChoices_ = {{undoEnabled, true}, {wysiwyg, true}, {wrap, true}, {symbols, false}};

    QMenu* insert = bar->addMenu(QStringLiteral("Insert"));
    add(insert, QStringLiteral("Symbol..."), [editor] { editor->symbolDialog(); });
    add(insert, QStringLiteral("Create Object from file"), [this] { CreateObjectFromFile(); });
    add(insert, QStringLiteral("Graphic - data on disc"), [this] { InsertGraphic(); });
    add(insert, QStringLiteral("Graphic - data embedded in text"), [this] { InsertGraphic(); });
    add(insert, QStringLiteral("Table"), [editor] { editor->tableDialog(); });
    QMenu* number = insert->addMenu(QStringLiteral("Number"));
    add(number, QStringLiteral("Page"), [editor] { editor->insertField(rtf::fields::Page); });
    add(number, QStringLiteral("Next Page"), [editor] { editor->insertField(rtf::fields::NextPage); });
    add(number, QStringLiteral("Prior Page"), [editor] { editor->insertField(rtf::fields::PriorPage); });
    add(number, QStringLiteral("Page Count"), [editor] { editor->insertField(rtf::fields::PageCount); });

    QMenu* format = bar->addMenu(QStringLiteral("Format"));
    add(format, QStringLiteral("Font..."), [editor] { editor->fontDialog(); });
    add(format, QStringLiteral("Paragraph..."), [editor] { editor->paragraphDialog(); });
    add(format, QStringLiteral("Tabstops..."), [editor] { editor->tabStopsDialog(); });
    add(format, QStringLiteral("Bullets"), [editor] { editor->toggleBullets(); });
    add(format, QStringLiteral("Page Layout..."), [editor] { editor->pageLayoutDialog(); });
    add(format, QStringLiteral("Styles..."), [this] { StylesClick(); });

    // Bold and underline toggle from the keyboard anywhere in the window.
    QAction* bold = new QAction(this);
    bold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(bold, &QAction::triggered, editor, &wordproc::Editor::toggleBold);
    QAction* underline = new QAction(this);
    underline->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    connect(underline, &QAction::triggered, editor, &wordproc::Editor::toggleUnderline);
    // These two are in no menu; an action's shortcut works only once the action belongs to a
    // widget, so they are added to the window itself.
    addActions({bold, underline});
}

void TWPForm::buildToolBar(QToolBar* bar)
{
    wordproc::Editor* editor = WPRichText1;
    QTextEdit* edit = editor->textEdit();
    bar->addAction(QStringLiteral("New"), this, [this] { New1Click(); });
    bar->addAction(QStringLiteral("Open"), this, [this] { Open1Click(); });
    bar->addAction(QStringLiteral("Save"), this, [this] { Save1Click(); });
    bar->addAction(QStringLiteral("Print"), this, [this] { PrintWithDialog(); });
    bar->addAction(QStringLiteral("Preview"), this, [this] { Preview1Click(); });
    bar->addSeparator();
    fontBox_ = new QComboBox;
    fontBox_->setObjectName(QStringLiteral("FontName"));
    // Editable so that showFont() can display a family the list does not hold, such as one named
    // in a letter but absent from this computer.
    fontBox_->setEditable(true);
    fontBox_->setInsertPolicy(QComboBox::NoInsert);  // the list is every window's
    fontBox_->setModel(fontFamilies());
    // Its width from a length of its own, not by measuring every family.
    fontBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fontBox_->setMinimumContentsLength(18);
    bar->addWidget(fontBox_);
    // textActivated comes from the user's choice, not from setEditText(), so showing the font at
    // the cursor does not write it back into the text.
    connect(fontBox_, &QComboBox::textActivated, editor, &wordproc::Editor::setFontFamily);
    sizeBox_ = new QComboBox;
    sizeBox_->setObjectName(QStringLiteral("FontSize"));
    sizeBox_->setEditable(true);
    for (int points : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36})
        sizeBox_->addItem(QString::number(points));
    bar->addWidget(sizeBox_);
    // Read as a double, so "10.5" is passed on as ten and a half points.
    connect(sizeBox_, &QComboBox::textActivated, editor, [editor](const QString& text) { editor->setFontSize(text.toDouble()); });
    connect(edit, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& format) { showFont(format); });
    // A text put in place (a file read, another part shown) may leave the
    // cursor's format as it was, which tells the toolbar nothing.
    connect(editor, &wordproc::Editor::partChanged, this, [this, edit] { showFont(edit->currentCharFormat()); });
    connect(editor, &wordproc::Editor::modificationChanged, this, [this, edit] { showFont(edit->currentCharFormat()); });
    // Fills the boxes for the starting text. showFont() writes to both, so this and the
    // connections to it come after both have been made.
    showFont(edit->currentCharFormat());
    bar->addSeparator();
    bar->addAction(QStringLiteral("B"), editor, &wordproc::Editor::toggleBold)->setToolTip(QStringLiteral("Bold"));
    bar->addAction(QStringLiteral("I"), editor, &wordproc::Editor::toggleItalic)->setToolTip(QStringLiteral("Italic"));
    bar->addAction(QStringLiteral("U"), editor, &wordproc::Editor::toggleUnderline)->setToolTip(QStringLiteral("Underline"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("Left"), editor, [editor] { editor->setAlignment(Qt::AlignLeft); });
    bar->addAction(QStringLiteral("Centre"), editor, [editor] { editor->setAlignment(Qt::AlignHCenter); });
    bar->addAction(QStringLiteral("Right"), editor, [editor] { editor->setAlignment(Qt::AlignRight); });
    bar->addAction(QStringLiteral("Justify"), editor, [editor] { editor->setAlignment(Qt::AlignJustify); });
    bar->addAction(QStringLiteral("Bullets"), editor, &wordproc::Editor::toggleBullets);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Spelling"), editor, &wordproc::Editor::checkSpelling)->setToolTip(QStringLiteral("Check spelling"));
}

// ---------------------------------------------------------------- life

void TWPForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event also comes when a hidden window returns; merging again then would replace the
    // user's edits with a fresh copy of the template.
    if (firstActivation_)
        FormActivate();
}

void TWPForm::FormActivate()
{
    // Cleared before the merge, which can put up message boxes and so run events while it is still
    // at work.
    firstActivation_ = false;
    if (!TemplateFile.isEmpty())
        ThisIsALetter();
    // File dialogs begin in the letters folder if one is set, otherwise in the program's folder,
    // until a save moves them on.
    startFolder_ = mainform && !mainform->LettersDirectory.isEmpty() ? mainform->LettersDirectory : settings::programDir();
}

// QDialog's own reject() would bypass FormCloseQuery(), and with it the question about unsaved
// changes and the offer to record the letter.
void TWPForm::reject()
{
    close();  // Esc closes with the closing steps
}

void TWPForm::closeEvent(QCloseEvent* event)
{
    // False means the user cancelled or a save did not go through; ignoring the event keeps the
    // window and its text.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Ends a modal loop if one is running. done() is called directly, because reject() is
    // overridden above to call close() again.
    done(QDialog::Rejected);
    event->accept();
}

void TWPForm::showFont(const QTextCharFormat& format)
{
    // Text typed at a paragraph's start takes the paragraph's own format;
    // what neither sets comes from the document's own font.
    const QTextCursor cursor = WPRichText1->textEdit()->textCursor();
    QTextCharFormat shown = format;
    if (!cursor.hasSelection() && cursor.atBlockStart()) {
        shown = cursor.blockCharFormat();
        // The cursor's format wins where it sets something: a paragraph format of 12 points merged
        // with one that sets only bold shows as 12 points.
        shown.merge(format);
    }
    // Properties the format leaves unset are taken from the document's default font, so the boxes
    // do not show the application's font instead.
    const QFont current = shown.font().resolve(WPRichText1->textEdit()->document()->defaultFont());
    fontBox_->setEditText(current.family());
    sizeBox_->setEditText(QString::number(current.pointSizeF()));
}

bool TWPForm::hasFile() const
{
    return !fileName().isEmpty();
}

// The closing steps, shared by closeEvent() and New1Click(). True means the present text may go:
// it was unchanged, was saved, or the user chose not to save it.
bool TWPForm::FormCloseQuery()
{
    // Chosen anew before a possible save dialog: a letter made from a template starts in the
    // letters folder, any other text in the program's folder.
    startFolder_ = !TemplateFile.isEmpty() && mainform && !mainform->LettersDirectory.isEmpty() ? mainform->LettersDirectory
                                                                                               : settings::programDir();
    // Taken before saving, because a successful save gives the text a name and would hide that it
    // had none.
    const bool hadFile = hasFile();
    if (WPRichText1->isModified()) {
        const ui::Answer answer = ui::dialogs().question(QStringLiteral("Save changes to the text?"),
                                                         ui::Buttons::YesNoCancel, QApplication::applicationName());
        if (answer == ui::Answer::Cancel)
            return false;
        if (answer == ui::Answer::Yes && !saveDocument(false))
            return false;
    }
    // Also reached after "No". An unnamed text then still has no file name, and a named one had it
    // before, so recordLetter() returns without asking.
    recordLetter(hadFile);
    return true;
}

// ---------------------------------------------------------------- merge

void TWPForm::ThisIsALetter()
{
    const QString path = settings::programFile(TemplateFile);
    QString error;
    // Merged apart and then shown: no layout or spelling follows each
    // replacement. A template that cannot be read gives an empty letter.
    rtf::Document letter;
    if (!WPRichText1->readApart(path, letter, &error))
        ui::dialogs().warning(error);
    // Must come before apply(), which leaves the practice, practitioner and consultant
    // placeholders standing when their values are unset.
    readMergeSources();
    Values.apply(letter);
    // A new letter: saving asks for a name, closing asks whether to save.
    WPRichText1->takeDocument(letter, QString());
    WPRichText1->setModified(true);
}

// Fills the three database parts of Values. Each of the two try blocks reports its own failure, so
// an error in reading the practice does not stop the consultant and practitioner from being tried.
void TWPForm::readMergeSources()
{
    db::Connection& connection = practiceConnection();
    // Unset first, so that a failed read, or no connection, leaves the placeholders as typed and
    // not filled from an earlier merge.
    Values.practice.reset();
    Values.practitionerName.reset();
    Values.consultant.reset();
    if (!connection.connected())
        return;
    try {
        // An earlier merge may have left the transaction open; it is started only when it is not
        // already running.
        if (!mergeReads_.active())
            mergeReads_.start();
        db::Query config(connection, &mergeReads_);
        config.setSQL(QStringLiteral("select pracname, pracadd1, pracadd2,pracadd3,pracadd4,pracpcode,invoicetit from config"));
        config.open();
        letters::PracticeDetails practice;
        if (!config.isEmpty()) {
            practice = {config.field(QStringLiteral("PRACNAME")).asString(), config.field(QStringLiteral("PRACADD1")).asString(),
                        config.field(QStringLiteral("PRACADD2")).asString(), config.field(QStringLiteral("PRACADD3")).asString(),
                        config.field(QStringLiteral("PRACADD4")).asString(), config.field(QStringLiteral("PRACPCODE")).asString(),
                        config.field(QStringLiteral("INVOICETIT")).asString()};
        }
        // Also set when CONFIG has no row: the practice placeholders are then replaced by nothing.
        // They stay as typed only if the read threw.
        Values.practice = practice;
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
    try {
        if (!mergeReads_.active())
            mergeReads_.start();
        db::Query constable(connection, &mergeReads_);
        constable.setSQL(QStringLiteral("select * from cons where consnumber = :num"));
        constable.setParam(QStringLiteral("num"), ConsultantNumber);
        // Opened ahead of the practitioner's query, so an error here leaves both the consultant
        // and the practitioner unset.
        constable.open();
        // Number 0 means no practitioner and keeps [PractitionerName] as typed, while a positive
        // number with no row gives an empty name, which removes it.
        if (PractitionerNumber > 0) {
            db::Query practitioner(connection, &mergeReads_);
            practitioner.setSQL(QStringLiteral("select * from physio where phynumber = :phynumber"));
            practitioner.setParam(QStringLiteral("phynumber"), PractitionerNumber);
            practitioner.open();
            Values.practitionerName = practitioner.isEmpty()
                                          ? QString()
                                          : joined(practitioner, {QStringLiteral("TITLE"), QStringLiteral("FIRST"),
                                                                  QStringLiteral("SURNAME"), QStringLiteral("QUALIFICAT")});
        }
        // Without a matching row the consultant stays unset and its placeholders remain in the
        // letter.
        if (!constable.isEmpty() && constable.field(QStringLiteral("CONSNUMBER")).asInteger() == ConsultantNumber) {
            auto text = [&constable](const char* column) { return constable.field(QLatin1String(column)).asString(); };
            Values.consultant = letters::ConsultantDetails{text("PRACTICE"), text("TITLE"), text("FIRST"), text("SURNAME"),
                                                           text("ADD1"), text("ADD2"), text("ADD3"), text("ADD4"),
                                                           text("POSTCODE")};
        }
    } catch (const std::exception& e) {
        // Ends the transaction after a failure, so the next merge starts a new one. A
        // practitioner's name read before the error is kept.
        if (mergeReads_.active())
            mergeReads_.rollback();
        ui::dialogs().info(ExceptionMessage(e));
    }
}

// ---------------------------------------------------------------- files

QString TWPForm::askFileName(const QString& caption, bool forSaving, const QString& filter)
{
    // A named text starts the dialog at its own file, an unnamed one in startFolder_. Callers take
    // an empty answer as cancelled.
    const QString start = fileName().isEmpty() ? startFolder_ : fileName();
    return forSaving ? ui::dialogs().saveFile(caption, start, filter, QStringLiteral("RTF"))
                     : ui::dialogs().openFile(caption, start, filter);
}

// Shows the warning itself and answers false, so a caller such as the patient's letter list need
// only refrain from opening the window.
bool TWPForm::LoadFile(const QString& path)
{
    QString error;
    if (!WPRichText1->load(path, &error)) {
        ui::dialogs().warning(error);
        return false;
    }
    return true;
}

// Asks for a name when told to or when the text has none, so a merged letter asks even on a plain
// Save. False covers both a cancelled dialog and a failed write.
bool TWPForm::saveDocument(bool askName)
{
    QString path = fileName();
    if (askName || path.isEmpty()) {
        path = askFileName(QStringLiteral("Save As"), true, FileFilter);
        if (path.isEmpty())
            return false;
    }
    QString error;
    if (!WPRichText1->save(path, &error)) {
        // The text stays in the window; the user may save it elsewhere.
        ui::dialogs().warning(error);
        return false;
    }
    // Later dialogs follow the user: after saving /letters/a.rtf, loading a header or inserting a
    // picture starts in /letters.
    startFolder_ = QFileInfo(path).absolutePath();
    return true;
}

bool TWPForm::Save1Click()
{
    // Noted before the save: the first save of a new letter passes false and leads to the
    // question, the next passes true and does not.
    const bool hadFile = hasFile();
    if (!saveDocument(false))
        return false;
    recordLetter(hadFile);
    return true;
}

bool TWPForm::SaveAs1Click()
{
    // A text that already had a file is not offered for recording again when it is saved under
    // another name.
    const bool hadFile = hasFile();
    if (!saveDocument(true))
        return false;
    recordLetter(hadFile);
    return true;
}

// Offers to enter the file in the client's letter table. Goes on only if the text had no file
// before, has one now, and a client is current; the order of the tests keeps the question from
// appearing otherwise.
void TWPForm::recordLetter(bool hadFileBefore)
{
    if (hadFileBefore || fileName().isEmpty() || !clientCurrent())
        return;
    if (ui::dialogs().question(QStringLiteral("Save this to the patients letter table?")) != ui::Answer::Yes)
        return;
    // The file was written before the description was typed, so it is saved once more to take it
    // in. Cancelling the form skips that save but not the recording, which then uses the title
    // already there.
    if (editDocumentInfo()) {
        QString error;
        if (!WPRichText1->save(fileName(), &error))
            ui::dialogs().warning(error);
    }
    const rtf::DocumentInfo& info = document().info;
    try {
        // An account set by the opener comes first; 0 means none was set, and the client current
        // in the search is used.
        const int account = LetterAccount != 0
                                ? LetterAccount
                                : int(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger());
        // The namespace is needed, as the plain name would find this class's own method. The path
        // is made absolute so that it does not depend on the working directory, and an error is
        // only reported, the file being saved already.
        letters::recordLetter(IBTransaction1, account, QFileInfo(fileName()).absoluteFilePath(), info.title);
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
}

void TWPForm::New1Click()
{
    // The window stays open but the old text is leaving it, so it goes through the same questions
    // as on closing.
    if (!FormCloseQuery())
        return;
    WPRichText1->clear();
}

void TWPForm::Open1Click()
{
    const QString path = askFileName(QStringLiteral("Open"), false, FileFilter);
    if (!path.isEmpty())
        LoadFile(path);
}

void TWPForm::InsertFile1Click()
{
    const QString path = askFileName(QStringLiteral("Insert File"), false, FileFilter);
    QString error;
    if (!path.isEmpty() && !WPRichText1->insertFile(path, &error))
        ui::dialogs().warning(error);
}

// The fields are written back only on acceptance, so cancelling changes nothing. The letter is not
// marked as modified here: DocumentDescription1Click() does that, while recordLetter() saves at
// once.
bool TWPForm::editDocumentInfo()
{
    rtf::DocumentInfo& info = document().info;
    TInfoForm form(this);
    form.TitleEdit->setText(info.title);
    form.CommentEdit->setText(info.comment);
    form.SubjectEdit->setText(info.subject);
    if (ui::execModal(form) != QDialog::Accepted)
        return false;
    info.title = form.TitleEdit->text();
    info.comment = form.CommentEdit->text();
    info.subject = form.SubjectEdit->text();
    return true;
}

void TWPForm::DocumentDescription1Click()
{
    if (editDocumentInfo())
        document().body()->setModified(true);
}

void TWPForm::SavePart(int part)
{
    const QString path = ui::dialogs().saveFile(QStringLiteral("Save"), startFolder_, RtfFilter, QStringLiteral("RTF"));
    QString error;
    // An empty path means the dialog was cancelled; the test comes first so that nothing is
    // written and no warning appears.
    if (!path.isEmpty() && !WPRichText1->savePart(wordproc::Editor::Part(part), path, &error))
        ui::dialogs().warning(error);
}

void TWPForm::LoadPart(int part)
{
    const QString path = ui::dialogs().openFile(QStringLiteral("Load"), startFolder_, RtfFilter);
    QString error;
    if (!path.isEmpty() && !WPRichText1->loadPart(wordproc::Editor::Part(part), path, &error))
        ui::dialogs().warning(error);
}

void TWPForm::CreateObjectFromFile()
{
    const QString path = ui::dialogs().openFile(QStringLiteral("Create Object from file"), startFolder_,
                                                QStringLiteral("All Files (*)"));
    if (path.isEmpty())
        return;
    // Called without an error text, so any failure gets this one message, unlike InsertGraphic(),
    // which shows the reason it is given.
    if (!WPRichText1->insertPicture(path))
        ui::dialogs().info(QStringLiteral("No matching object found for %1").arg(path));
}

void TWPForm::InsertGraphic()
{
    const QString path = ui::dialogs().openFile(QStringLiteral("Insert Graphic"), startFolder_,
                                                QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All Files (*)"));
    QString error;
    if (!path.isEmpty() && !WPRichText1->insertPicture(path, &error))
        ui::dialogs().warning(error);
}

void TWPForm::StylesClick()
{
    ui::dialogs().info(QStringLiteral("Styles are not available"));
}

// ---------------------------------------------------------------- printing

void TWPForm::PrintDirect()
{
    // Laid out from the text in the window, so unsaved changes are printed too; no dialog asks for
    // a printer or pages.
    report::print(docprint::layOut(document(), PrintTitle));
}

void TWPForm::PrintWithDialog()
{
    // Laid out before the dialog, which needs the page count for its limits: a letter of five
    // pages offers 1 to 5.
    const report::Document pages = docprint::layOut(document(), PrintTitle);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintTitle);
    printer.setFromTo(1, pages.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pages.pageCount());
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    try {
        // The range is read back from the printer object, where the dialog has put the user's
        // choice.
        report::printOn(pages, printer, printer.fromPage(), printer.toPage());
    } catch (const report::Error& e) {
        ui::dialogs().warning(e.message());
    }
}

void TWPForm::PrintPageRange()
{
    const report::Document pages = docprint::layOut(document(), PrintTitle);
    const ui::TextInput range = ui::dialogs().inputText(QStringLiteral("Print page range"),
                                                        QStringLiteral("Pages to print (for example 1,3-5):"));
    if (!range.accepted)
        return;
    const QList<int> chosen = docprint::parsePageList(range.text, pages.pageCount());
    // With no page left to print, a message is shown and nothing goes to the printer.
    if (chosen.isEmpty()) {
        ui::dialogs().info(QStringLiteral("The document has no such pages"));
        return;
    }
    // Prints a selection from the layout already made, so the page numbers typed refer to the same
    // pages that were counted.
    report::print(docprint::onlyPages(pages, chosen));
}

void TWPForm::Preview1Click()
{
    report::preview(docprint::layOut(document(), PrintTitle), this);
}
