/*
 * Runs the letter import as a dialog that needs no input: showing it starts a timer, the timer
 * calls Search, and Search finds the indexes, reads them, records the letters and closes the
 * dialog. InstallationFolder must be set before the timer fires. Errors go to the memo and do not
 * stop the dialog from finishing, so the closing count can be 0. The searched_ flag keeps the work
 * to one run, however often the dialog is shown.
 */
#include "admin/pxletterimport.h"

#include "admin/painting.h"
#include "admin/pxletters.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/dbf/dbf.h"
#include "platform/ui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString CheckMark = QStringLiteral("\u2713");

}  // namespace

TfrmPXLetterImport::TfrmPXLetterImport(QWidget* parent) : QDialog(parent)
{
    setupUi();
    // Comes after setupUi because it clears Memo1 and writes connection errors into it.
    FormCreate();
}

TfrmPXLetterImport::~TfrmPXLetterImport()
{
    // An exception leaving a destructor would end the program, so a failure to close is dropped.
    try {
        IBDatabase1.close();
    } catch (const std::exception&) {
    }
}

void TfrmPXLetterImport::setupUi()
{
    setObjectName(QStringLiteral("frmPXLetterImport"));
    setWindowTitle(QStringLiteral("Kestrix Parlowe document import."));
    auto* stages = new QGridLayout;
    const QString texts[4] = {QStringLiteral("Searching for documents"), QStringLiteral("Retrieving document information"),
                              QStringLiteral("Adding document information to Kestrix"), QStringLiteral("Completed")};
    for (int i = 0; i < 4; ++i) {
        Mark[i] = new QLabel;
        Mark[i]->setFixedWidth(20);
        Stage[i] = new QLabel(texts[i]);
        stages->addWidget(Mark[i], i, 0);
        stages->addWidget(Stage[i], i, 1);
    }
    FileLabel = new QLabel;
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmPXLetterImport::Search);
    auto* layout = new QVBoxLayout(this);
    // The labels were made without a parent. Adding their grid to the dialog's layout makes them
    // children of the dialog, which then deletes them.
    layout->addLayout(stages);
    layout->addWidget(new QLabel(QStringLiteral("Processing")));
    layout->addWidget(FileLabel);
    layout->addWidget(Memo1, 1);
    resize(520, 360);
}

// Its own connection to the practice the import has just connected.
void TfrmPXLetterImport::FormCreate()
{
    Memo1->clear();
    if (!DataModule2)
        return;
    IBDatabase1.setDatabaseName(DataModule2->IBDatabase1.databaseName());
    // The main form's login comes first; the data module's connection supplies it when there is no
    // main form.
    IBDatabase1.setUserName(mainform ? mainform->UserName : DataModule2->IBDatabase1.userName());
    IBDatabase1.setPassword(mainform ? mainform->Password : DataModule2->IBDatabase1.password());
    try {
        IBDatabase1.open();
    } catch (const std::exception& e) {
        // The dialog stays usable without a connection: Search still reads the indexes but records
        // nothing.
        note(db::errorText(e));
    }
}

void TfrmPXLetterImport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the dialog again before the timer fires restarts the delay; after the search it
    // starts nothing.
    if (!searched_)
        Timer1->start(StartDelayMs);
}

void TfrmPXLetterImport::note(const QString& message) { Memo1->appendPlainText(message); }

// The check mark and bold text mean that a stage has begun, not that it is finished. The stage
// must be 0 to 3, the size of both label arrays.
void TfrmPXLetterImport::startStage(int stage)
{
    Mark[stage]->setText(CheckMark);
    QFont bold = Stage[stage]->font();
    bold.setBold(true);
    Stage[stage]->setFont(bold);
    KeepPainted().now();
}

void TfrmPXLetterImport::Search()
{
    Timer1->stop();
    if (searched_)
        return;
    // Set before the work begins, so a second call made while this one is still running returns at
    // once.
    searched_ = true;
    KeepPainted keepPainted;
    try {
        startStage(0);
        const QStringList indexes = parlowe::findLetterIndexes(InstallationFolder);

        // Each index's account is the name of its folder.
        startStage(1);
        startStage(2);
        QList<TLetterRecord> letters;
        for (const QString& index : indexes) {
            FileLabel->setText(QDir::toNativeSeparators(QFileInfo(index).absolutePath()) + QLatin1Char(' ') +
                               QFileInfo(index).fileName());
            keepPainted();
            try {
                // The list is appended only when the whole index has been read. If the table
                // breaks off halfway, none of its letters are added, and the loop goes on with the
                // next index.
                letters += parlowe::readLetterIndex(index, [this](const QString& message) { note(message); });
            } catch (const dbf::Error& e) {
                note(e.message() + QLatin1Char(' ') + QFileInfo(index).fileName());
            }
        }
        if (IBDatabase1.connected())
            count_ = parlowe::recordLetters(IBDatabase1, letters, [this](const QString& message) { note(message); });
        startStage(3);
    } catch (const std::exception& e) {
        note(db::errorText(e));
    }
    // Reached after a failure as well, so the memo can be read for a moment before the message
    // appears and the dialog closes.
    PauseKeepingPainted(EndPauseMs);
    ui::dialogs().info(QString::number(count_) + QStringLiteral("  documents processed"));
    accept();
}
