/*
 * Edits two sets of data in one window: the practice's configuration row, and display options kept
 * in the user's settings. Each editor of the row is registered through add() with one function
 * that gives its value and one that shows a value, so loading, comparing and saving run over a
 * single list whatever the widget. loadRow fills the editors and notes in shown_ what they then
 * hold; a save passes on just the values that differ from that, and loads again. The display
 * options stay outside the list: the constructor reads them, and done() stores them and hands them
 * to the main window.
 */
#include "core/updatepracticeinfo.h"

#include "core/main.h"
#include "platform/db/transaction.h"
#include "platform/settings/settings.h"
#include "platform/ui/colorselector.h"
#include "platform/ui/colours.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using practice::ConfigValues;
using practice::DisplayOptions;

namespace {

// A cleared field becomes null, not an empty string, so code that tests a column with isNull, as
// PracticeHeader does for the font, sees it as unset. Spaces alone still count as text.
QVariant textValue(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Columns of this kind hold the text "1" or "0", which PracticeHeader compares as text.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// What the footer line's caption promises.
constexpr int FooterLimit = 70;

}  // namespace

// The widgets must exist before either set of data is shown. The transaction is held by reference
// and so must outlive the window. A failure to read the settings is reported and does not keep the
// row from loading.
TUpdatePracticeInfo::TUpdatePracticeInfo(Tmainform& main, db::Transaction& shared, std::function<void()> reopen,
                                         QWidget* parent)
    : QDialog(parent), main_(main), shared_(shared), reopen_(std::move(reopen)), IBTable1(shared)
{
    setupUi();
    try {
        showOptions(DisplayOptions::read(settings::UserSettings()));
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(e.message());
    }
    loadRow();
}

void TUpdatePracticeInfo::setupUi()
{
    setObjectName(QStringLiteral("UpdatePracticeInfo"));
    setWindowTitle(QStringLiteral("Practice Details"));
    PageControl1 = new QTabWidget;
    PageControl1->addTab(practicePage(), QStringLiteral("Practice Information"));
    PageControl1->addTab(configurationPage(), QStringLiteral("Configuration"));
    PageControl1->addTab(commentsPage(), QStringLiteral("Comments"));
    PageControl1->addTab(invoiceOptionsPage(), QStringLiteral("Invoice Options"));
    PageControl1->addTab(contractPage(), QStringLiteral("Contract Comment"));
    PageControl1->addTab(colourPage(), QStringLiteral("Colour Options"));

    SaveChanges = new QPushButton(QStringLiteral("Save Changes"));
    CancelChanges = new QPushButton(QStringLiteral("Cancel Changes"));
    // In a dialog, Enter pressed in a field clicks an auto-default button. Turning that off here,
    // and on the Close and Font buttons, keeps Enter from saving, discarding or closing by
    // accident.
    SaveChanges->setAutoDefault(false);
    CancelChanges->setAutoDefault(false);
    connect(SaveChanges, &QPushButton::clicked, this, &TUpdatePracticeInfo::SaveChangesClick);
    connect(CancelChanges, &QPushButton::clicked, this, &TUpdatePracticeInfo::CancelChangesClick);
    auto* navigation = new QHBoxLayout;
    navigation->addWidget(SaveChanges);
    navigation->addWidget(CancelChanges);
    navigation->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigation);
    layout->addWidget(PageControl1);
    resize(660, 480);  // every page's tab in sight
    if (main_.HelpRouter1)
        main_.HelpRouter1->attach(this, QStringLiteral("Add_Practice_Details.htm"));
}

// The object name is the column name, and editorFor finds the widget by it. It is set first
// because the next line moves the column's description away.
void TUpdatePracticeInfo::add(QWidget* editor, ColumnEditor column)
{
    editor->setObjectName(column.column);
    editors_.push_back(std::move(column));
}

QLineEdit* TUpdatePracticeInfo::lineEditor(const char* column, int limit)
{
    auto* edit = new QLineEdit;
    add(edit, {QLatin1String(column), [edit] { return textValue(edit->text()); },
               [edit](const QVariant& v) { edit->setText(v.toString()); }});
    // Only noted here: the column's width is not known until loadRow, which applies the smaller of
    // the two.
    if (limit > 0)
        limits_.emplace_back(edit, limit);
    return edit;
}

// Only "1" shows as ticked, so null or other text shows unticked. For INVHEADERP and INVHEADERG,
// unticked gives "0", which PracticeHeader::headedPaper takes to mean headed paper.
QCheckBox* TUpdatePracticeInfo::checkEditor(const char* column, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption));
    add(box, {QLatin1String(column), [box] { return QVariant(flag(box->isChecked())); },
              [box](const QVariant& v) { box->setChecked(v.toString() == QLatin1String("1")); }});
    return box;
}

QPlainTextEdit* TUpdatePracticeInfo::memoEditor(const char* column)
{
    auto* memo = new QPlainTextEdit;
    add(memo, {QLatin1String(column), [memo] { return textValue(memo->toPlainText()); },
               [memo](const QVariant& v) { memo->setPlainText(v.toString()); }});
    return memo;
}

// Shows whole numbers from 0 to 300: a stored 12.5 appears as 13, 350 as 300 and null as 0.
// Because loadRow compares against what the box shows, such a difference alone does not count as
// an edit.
QSpinBox* TUpdatePracticeInfo::marginEditor(const char* column)
{
    auto* spin = new QSpinBox;
    spin->setRange(0, 300);
    add(spin, {QLatin1String(column), [spin] { return QVariant(double(spin->value())); },
               [spin](const QVariant& v) { spin->setValue(qRound(v.toDouble())); }});
    return spin;
}

QWidget* TUpdatePracticeInfo::practicePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Practice"), lineEditor("PRACNAME"));
    form->addRow(QStringLiteral("Address 1"), lineEditor("PRACADD1"));
    form->addRow(QStringLiteral("Address 2"), lineEditor("PRACADD2"));
    form->addRow(QStringLiteral("Address 3"), lineEditor("PRACADD3"));
    form->addRow(QStringLiteral("Address 4"), lineEditor("PRACADD4"));
    form->addRow(QStringLiteral("Postcode"), lineEditor("PRACPCODE"));
    form->addRow(QStringLiteral("Telephone"), lineEditor("TEL1"));
    form->addRow(QStringLiteral("Fax"), lineEditor("TEL2"));
    form->addRow(QStringLiteral("Email"), lineEditor("EMAIL"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    CloseButton->setAutoDefault(false);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(CloseButton);
    form->addRow(close);
    return page;
}

QWidget* TUpdatePracticeInfo::configurationPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(checkEditor("INVHEADERG", "Print group invoice header?"));
    form->addRow(checkEditor("INVHEADERP", "Print private patient invoice header?"));
    // Made without checkEditor because it is a display option, not a column of the row; ShowDna
    // below is the same.
    AutoPatientBalance = new QCheckBox(QStringLiteral("Auto patient balance?"));
    form->addRow(AutoPatientBalance);

    EditSize = new QLineEdit;
    EditSize->setValidator(new practice::PageTopValidator(EditSize));
    // A key that would make the text anything but a distance is dropped with a beep.
    connect(EditSize, &QLineEdit::inputRejected, this, [] { QApplication::beep(); });
    // Text that is no valid distance gives null here. SaveChangesClick refuses such text before it
    // collects the edits, so this null does not reach the row from there.
    add(EditSize, {QStringLiteral("EDITSIZE"),
                   [this] { return practice::pageTopDistance(EditSize->text()).value_or(QVariant()); },
                   [this](const QVariant& v) { EditSize->setText(v.isValid() ? QString::number(v.toInt()) : QString()); }});
    form->addRow(QStringLiteral("Distance from page top to printing start"), EditSize);

    form->addRow(QStringLiteral("Backup File Name"), lineEditor("BACKUPFILE"));
    form->addRow(checkEditor("APPENDDATE", "Append Date"));
    form->addRow(QStringLiteral("Invoice Prefix:"), lineEditor("INVOICEPREFIX"));
    form->addRow(checkEditor("USEVAT", "Show VAT?"));
    form->addRow(QStringLiteral("Inv. Top Margin"), marginEditor("TOPMARGIN"));
    form->addRow(QStringLiteral("Inv. Bottom Margin"), marginEditor("BOTTOMMARGIN"));
    ShowDna = new QCheckBox(QStringLiteral("Show DNA on Invoices?"));
    form->addRow(ShowDna);
    form->addRow(checkEditor("LETTERSBACK", "Backup letters?"));
    return page;
}

QWidget* TUpdatePracticeInfo::commentsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Enter a comment to be shown on each receipt")));
    layout->addWidget(memoEditor("RECEIPTDES"));
    const char* footer = "Enter invoice footer line (e.g Cheques payable to...) 70 characters max.";
    layout->addWidget(new QLabel(QString::fromUtf8(footer)));
    layout->addWidget(lineEditor("FOOTER", FooterLimit));
    return page;
}

QWidget* TUpdatePracticeInfo::invoiceOptionsPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Invoice Sub-line"), lineEditor("PRACNOTES"));
    form->addRow(QStringLiteral("Invoice Title"), lineEditor("INVOICETIT"));

    FontName = new QLabel;
    FontSize = new QLabel;
    FontButton = new QPushButton(QStringLiteral("Font..."));
    FontButton->setAutoDefault(false);
    connect(FontButton, &QPushButton::clicked, this, &TUpdatePracticeInfo::FontButtonClick);
    // The labels only display. The values live in fontName_ and fontSize_, which keep null apart
    // from an empty text and are changed either by loading the row or by the font dialog.
    add(FontName, {QStringLiteral("INVOICEFON"), [this] { return fontName_; },
                   [this](const QVariant& v) {
                       fontName_ = v;
                       FontName->setText(v.toString());
                   }});
    add(FontSize, {QStringLiteral("INVOICESIZ"), [this] { return fontSize_; },
                   [this](const QVariant& v) {
                       fontSize_ = v;
                       FontSize->setText(v.isValid() ? QString::number(v.toInt()) : QString());
                   }});
    auto* font = new QHBoxLayout;
    font->addWidget(FontName, 1);
    font->addWidget(FontButton);
    form->addRow(QStringLiteral("Invoice Header Font"), font);
    form->addRow(QStringLiteral("Invoice Header Font Size"), FontSize);

    auto* position = new QComboBox;
    position->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    // Text that is not one of the three, null included, is not found and gives index -1, so no
    // entry is chosen. The value is then null both when loaded and when compared, and the stored
    // text is not counted as edited. The three words are also the ones PracticeHeader::styleName
    // looks for.
    add(position, {QStringLiteral("INVOICEPOS"),
                   [position] { return position->currentIndex() < 0 ? QVariant() : QVariant(position->currentText()); },
                   [position](const QVariant& v) { position->setCurrentIndex(position->findText(v.toString())); }});
    form->addRow(QStringLiteral("Invoice Header Position"), position);
    form->addRow(checkEditor("INVOICELIN", "Print line under title?"));
    ShowPractitioner = new QCheckBox(QStringLiteral("Print practitioner on insurance invoice?"));
    ShowPrivatePractitioner = new QCheckBox(QStringLiteral("Print practitoner on private invoice?"));
    form->addRow(ShowPractitioner);
    form->addRow(ShowPrivatePractitioner);
    return page;
}

QWidget* TUpdatePracticeInfo::contractPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const char* caption = "Please enter the comment to be printed on invoices raised for a contract";
    layout->addWidget(new QLabel(QString::fromUtf8(caption)));
    layout->addWidget(memoEditor("CONTRACTMEMO"));
    return page;
}

QWidget* TUpdatePracticeInfo::colourPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // These buttons are not passed to add(), so loading or cancelling the row leaves the chosen
    // colours as they are.
    const auto selector = [form](const char* name, const char* caption) {
        auto* button = new TColorSelector;
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(button->sizeHint());
        form->addRow(QString::fromUtf8(caption), button);
        return button;
    };
    HealthCoColour = selector("healthcocolour", "Health Company Treatment Colour");
    GroupColour = selector("groupcolour", "Group Treatment Colour");
    ContractColour = selector("contractcolour", "Contract Treatment Colour");
    PrivateColour = selector("privatecolour", "Private Treatment Colour");
    GridFontColour = selector("gridfontcolour", "Grid Font Colour");
    InvoiceFontColour = selector("InvoiceFontColour", "Invoice Font Colour");
    ShowToday = new QCheckBox(QStringLiteral("Show today's treatments in black"));
    form->addRow(ShowToday);
    return page;
}

// Searches the children at every depth, which works once setupUi has put the pages into the
// window. Gives null for a name that no widget has.
QWidget* TUpdatePracticeInfo::editorFor(const QString& column) const
{
    return findChild<QWidget*>(column);
}

// Brings the window back to the stored row: used on opening, after a save and to cancel. The order
// matters: values first, then the length limits, and last the record of what is shown.
void TUpdatePracticeInfo::loadRow()
{
    try {
        asRead_ = IBTable1.read();
        rowOpen_ = true;
    } catch (const std::exception&) {
        // Drops what an earlier read left, so the editors do not go on showing an old row as if it
        // were current.
        asRead_.clear();
        rowOpen_ = false;
        ui::dialogs().info(QStringLiteral("Error opening configuration data"));
    }
    // An empty flag shows as the save will store it.
    const ConfigValues shown = practice::saveRules(asRead_, QDate::currentDate());
    for (const ColumnEditor& editor : editors_) {
        const auto found = shown.find(editor.column);
        editor.show(found == shown.end() ? QVariant() : found->second);
        // Only line edits have a length to limit; for the other widgets the cast gives null.
        // EditSize is left out because its validator already governs what can be typed. A width of
        // 0 or less sets no limit.
        if (auto* edit = qobject_cast<QLineEdit*>(editorFor(editor.column)); edit && edit != EditSize) {
            if (const int width = IBTable1.width(editor.column); width > 0)
                edit->setMaxLength(width);
        }
    }
    // Runs after the widths are set, so the stricter one wins: for the footer, a column of 100
    // characters gives 70 and one of 50 gives 50.
    for (const auto& [edit, limit] : limits_)
        edit->setMaxLength(std::min(edit->maxLength(), limit));
    shown_.clear();
    // Read back from the editors, not copied from the row, so that whatever an editor does to a
    // value on showing it is not later taken for the user's edit. Setting a maximum length can cut
    // text already there, which is why this comes last. A stored margin of 12.4 is noted here as
    // 12.
    for (const ColumnEditor& editor : editors_)
        shown_[editor.column] = editor.value();
    // Without a row there is nothing to save or go back to, so both buttons go off until the row
    // loads.
    SaveChanges->setEnabled(rowOpen_);
    CancelChanges->setEnabled(rowOpen_);
}

// Only changed columns are returned, and the map is empty when nothing was edited. A field the
// user emptied is included with a null value, which differs from being absent. The lookup with
// at() relies on loadRow having noted every registered editor, so an editor must not be added
// after loading.
ConfigValues TUpdatePracticeInfo::editedValues() const
{
    ConfigValues edited;
    for (const ColumnEditor& editor : editors_) {
        const QVariant value = editor.value();
        if (!practice::sameValue(value, shown_.at(editor.column)))
            edited[editor.column] = value;
    }
    return edited;
}

void TUpdatePracticeInfo::SaveChangesClick()
{
    if (!rowOpen_)
        return;
    // Checked before the edits are collected, since the editor would otherwise report a bad
    // distance as null and the stored one would be lost.
    if (!practice::pageTopDistance(EditSize->text())) {
        ui::dialogs().info(QStringLiteral("Please enter the distance from the page top to the start of printing as a "
                                          "whole number of millimetres, from %1 to %2.")
                               .arg(practice::PageTopMinimum)
                               .arg(practice::PageTopMaximum));
        // The field's parent is its tab page. That page is brought forward first, because a field
        // on a hidden page could not take the focus visibly.
        PageControl1->setCurrentWidget(EditSize->parentWidget());
        EditSize->setFocus();
        return;
    }
    const ConfigValues edited = editedValues();
    // A failure is shown and rolled back; what the user typed stays on the
    // window to be saved again.
    if (!db::runInTransaction(shared_, [&] { IBTable1.write(asRead_, edited, QDate::currentDate()); }, reopen_))
        return;
    // Done only after the write has succeeded, so the main window does not show a name that was
    // rolled back. An emptied name is present in the map as null and becomes an empty string.
    if (edited.count(QStringLiteral("PRACNAME")))
        main_.PracticeName = edited.at(QStringLiteral("PRACNAME")).toString();
    // Makes the stored row the new starting point, so the edits just saved are not sent again by
    // the next save.
    loadRow();
}

void TUpdatePracticeInfo::CancelChangesClick()
{
    loadRow();
}

void TUpdatePracticeInfo::FontButtonClick()
{
    QFontDialog dialog(this);
    // The dialog starts from the present choice. A size of -1 makes QFont use its default size
    // when only the family is known.
    if (fontName_.isValid())
        dialog.setCurrentFont(QFont(fontName_.toString(), fontSize_.isValid() ? fontSize_.toInt() : -1));
    if (ui::execModal(dialog) != QDialog::Accepted)
        return;
    const QFont chosen = dialog.selectedFont();
    // The value and its label are changed together, as the editors registered in
    // invoiceOptionsPage do. Nothing is written to the row until Save Changes, and Cancel Changes
    // puts the old font back.
    fontName_ = chosen.family();
    FontName->setText(chosen.family());
    fontSize_ = chosen.pointSize();
    FontSize->setText(QString::number(chosen.pointSize()));
}

// The counterpart of chosenOptions: an option added to one needs its line in the other.
void TUpdatePracticeInfo::showOptions(const DisplayOptions& options)
{
    ShowPractitioner->setChecked(options.showPractitioner);
    ShowPrivatePractitioner->setChecked(options.showPrivatePractitioner);
    AutoPatientBalance->setChecked(options.autoPatientBalance);
    ShowDna->setChecked(options.showDna);
    ShowToday->setChecked(options.showToday);
    HealthCoColour->setColor(options.healthCoColour);
    GroupColour->setColor(options.groupColour);
    ContractColour->setColor(options.contractColour);
    PrivateColour->setColor(options.privateColour);
    GridFontColour->setColor(options.gridFontColour);
    InvoiceFontColour->setColor(options.invoiceFontColour);
}

DisplayOptions TUpdatePracticeInfo::chosenOptions() const
{
    // Starts from the defaults, so an option left out below would go to the settings with its
    // default value each time the window closes.
    DisplayOptions options;
    options.showPractitioner = ShowPractitioner->isChecked();
    options.showPrivatePractitioner = ShowPrivatePractitioner->isChecked();
    options.autoPatientBalance = AutoPatientBalance->isChecked();
    options.showDna = ShowDna->isChecked();
    options.showToday = ShowToday->isChecked();
    options.healthCoColour = HealthCoColour->Color();
    options.groupColour = GroupColour->Color();
    options.contractColour = ContractColour->Color();
    options.privateColour = PrivateColour->Color();
    options.gridFontColour = GridFontColour->Color();
    options.invoiceFontColour = InvoiceFontColour->Color();
    return options;
}

// Hands over just the options the main window has fields for; the practitioner, DNA and invoice
// font choices are not among them.
void TUpdatePracticeInfo::applyToMainWindow(const DisplayOptions& options)
{
    main_.AutoShowBalance = options.autoPatientBalance;
    main_.ShowTodayInBlack = options.showToday;
    main_.HealthCoRowColour = ui::colourFromValue(options.healthCoColour);
    main_.GroupRowColour = ui::colourFromValue(options.groupColour);
    main_.ContractRowColour = ui::colourFromValue(options.contractColour);
    main_.PrivateRowColour = ui::colourFromValue(options.privateColour);
    main_.GridTextColour = ui::colourFromValue(options.gridFontColour);
    // Called last, once all the row and text colours have their new values.
    main_.ApplyGridColours();
}

// Reached through accept and reject alike, so the display options are kept however the window is
// closed, and Cancel Changes does not undo them. They are read from the widgets before anything
// else happens.
void TUpdatePracticeInfo::done(int result)
{
    // The row's changes not saved are dropped with the window.
    const DisplayOptions options = chosenOptions();
    try {
        settings::UserSettings key;
        options.write(key);
    } catch (const settings::SettingsError& e) {
        // A failed write is reported but does not hold the window open; the choices still reach
        // the main window below.
        ui::dialogs().info(e.message());
    }
    applyToMainWindow(options);
    QDialog::done(result);
}
