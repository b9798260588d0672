/*
 * Lets the user rename the appointment colours in an editable list that stands beside the list of
 * colours. The two are matched by row: selecting a caption selects the colour with the same
 * number, and an edit that is not blank passes the captions to the colour list. SetCaptions fills
 * both before showing, done() ends any edit and stores the captions, and Captions() hands them
 * back.
 */
#include "diary/colourselector.h"

#include "diary/diarysettings.h"
#include "diary/editlist.h"
#include "diary/stcolors.h"
#include "platform/settings/inifile.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmcolourselector::Tfrmcolourselector(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmcolourselector"));
    setWindowTitle(QStringLiteral("Kestrix Appointment colour editor"));
    auto* text = new QLabel(QStringLiteral("Edit (double click) the caption you wish to use in the right hand box."));
    text->setWordWrap(true);
    ColourList = new TSTColorsList;
    ColourList->setSystemColors(false);
    EditListBox1 = new TEditListBox;
    QStringList words;
    // The starting words are the colour identifiers without their first two characters, one for
    // each standard colour and in the same order.
    for (const colours::NamedColour& c : colours::standardColours())
        words << QString::fromLatin1(c.identifier).mid(2);
    EditListBox1->SetItems(words);
    EditListBox1->Persist.Enable = true;
    EditListBox1->Persist.Storage = TELPersist::StorageKind::IniFile;
    EditListBox1->Persist.Key = settings::programFile(colourcaptions::FileName);
    EditListBox1->Persist.Section = colourcaptions::Section;
    EditListBox1->Persist.MaxCount = int(words.size());
    EditListBox1->OnEditDone = [this](int, const QString& text, bool& refuse) {
        if (text.isEmpty()) {
            ui::dialogs().info(QStringLiteral("You cannot have blank entries"));
            refuse = true;
            return;
        }
        ColourList->setColorNames(EditListBox1->Items());
    };
    connect(EditListBox1, &QListWidget::currentRowChanged, ColourList, [this](int row) { ColourList->setCurrentRow(row); });

    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* lists = new QHBoxLayout;
    lists->addWidget(ColourList);
    lists->addWidget(EditListBox1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(lists);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(420, 460);
}

void Tfrmcolourselector::SetCaptions(const QStringList& captions)
{
    ColourList->setColorNames(captions);
    if (captions.isEmpty())
        return;
    // Colours without a caption of their own keep their words, so every
    // colour can still be given one.
    QStringList items = captions.mid(0, EditListBox1->count());
    // With 16 rows and 3 captions, the 3 are taken and rows 4 to 16 keep their words; of 20
    // captions only the first 16 are used. The row count stays the same either way.
    items += EditListBox1->Items().mid(items.size());
    EditListBox1->SetItems(items);
}

QStringList Tfrmcolourselector::Captions() const { return EditListBox1->Items(); }

void Tfrmcolourselector::done(int result)
{
    // Comes before the save, so an edit still open when the dialog closes is ended before the
    // captions are stored.
    EditListBox1->EndEdit(true);
    try {
        EditListBox1->SaveToStorage();
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(e.message());
    }
    QDialog::done(result);
}
