/*
 * Imports an older version's tables into the open practice. RunDataPump loads the field mapping
 * before the window exists, SearchClick sets TablesFolder and enables the Pump button, and
 * PumpClick runs the import through pump() and reports on it. pump() asks first if the practice
 * already holds data, then copies table by table as the mapping lists them and finishes with the
 * follow-up steps. Problems with data go to the memos while the run continues; an exception ends
 * the run and comes back as the failure text.
 */
#include "admin/datapump.h"

#include "admin/formparts.h"
#include "admin/painting.h"
#include "admin/previousversion.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/settings/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>

namespace {

// The practice as the user knows it: its name, else its file's.
QString practiceLabel()
{
    if (mainform && !mainform->PracticeName.trimmed().isEmpty())
        return mainform->PracticeName.trimmed();
    // The file name without folder or last extension, so that the question in confirmUsedPractice
    // always has something to show.
    return QFileInfo(DataModule2->IBDatabase1.databaseName()).completeBaseName();
}

}  // namespace

// The form takes over the mapping and ties its transaction to the data module's connection, so
// DataModule2 must exist before the form is created.
TDataPumpForm::TDataPumpForm(std::unique_ptr<previousversion::MappingFile> mapping, QWidget* parent)
    : JobDialog(parent),
      SearchFolder(QDir::home().filePath(QStringLiteral("kestrix"))),
      mapping_(std::move(mapping)),
      IBTransaction1(DataModule2->IBDatabase1)
{
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Import_Kestrix_3.6_Data.htm"));
}

TDataPumpForm::~TDataPumpForm() = default;

void TDataPumpForm::setupUi()
{
    setObjectName(QStringLiteral("DataPumpForm"));
    setWindowTitle(QStringLiteral("Kestrix Data Pump"));
    SearchButton = new QPushButton(QStringLiteral("Search"));
    PumpButton = new QPushButton(QStringLiteral("Pump"));
    // Stays disabled until SearchClick has set a folder, so pump() is not started from the button
    // without one.
    PumpButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(SearchButton, &QPushButton::clicked, this, &TDataPumpForm::SearchClick);
    connect(PumpButton, &QPushButton::clicked, this, &TDataPumpForm::PumpClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    ImportErrors = readOnlyMemo();
    FieldMappings = readOnlyMemo();
    FailedTables = readOnlyMemo();
    ProgressBar1 = new QProgressBar;
    StatusBar1 = new QLabel(QStringLiteral("Data Pump"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Search for Kestrix 3.6")), 0, 0);
    grid->addWidget(SearchButton, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Start Pump")), 1, 0);
    grid->addWidget(PumpButton, 1, 1);
    grid->addWidget(titled(QStringLiteral("Import Errors"), ImportErrors), 2, 0, 1, 2);
    grid->addWidget(titled(QStringLiteral("Field Mappings"), FieldMappings), 2, 2);
    grid->addWidget(FailedTables, 3, 0, 1, 3);
    grid->addWidget(ProgressBar1, 4, 0, 1, 3);
    grid->addWidget(StatusBar1, 5, 0, 1, 2);
    grid->addWidget(CloseButton, 5, 2, Qt::AlignRight);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    resize(760, 560);
}

QString TDataPumpForm::ErrorsFile() { return settings::programFile(QStringLiteral("KestrixErrors.txt")); }

void TDataPumpForm::SearchClick()
{
    // A folder, not the old program file: the folder the restorer unpacked
    // into holds the tables and no program.
    const QString chosen = ui::dialogs().chooseFolder(QStringLiteral("Search for Kestrix 3.6"), SearchFolder);
    // Cancelling keeps an earlier choice, and the Pump button stays as it was.
    if (chosen.isEmpty())
        return;
    TablesFolder = previousversion::tablesFolderIn(chosen);
    PumpButton->setEnabled(true);
}

bool TDataPumpForm::confirmUsedPractice(const previousversion::PracticeUse& use)
{
    const QLocale locale;
    // "No" is the default button, so pressing Enter by habit does not mix two sets of data. Any
    // answer but Yes counts as a refusal.
    return ui::dialogs().questionDefaultNo(
               QStringLiteral("The practice \"%1\" already holds %2 clients and %3 treatments.\r"
                              "The Kestrix 3.6 data would be added to them, and this practice's own "
                              "settings kept.\rDo you really wish to import into this practice?")
                   .arg(practiceLabel(), locale.toString(use.clients), locale.toString(use.treatments))) ==
           ui::Answer::Yes;
}

// False means only that the user declined. Errors return true with `failure` filled, so PumpClick
// still gives its closing messages.
bool TDataPumpForm::pump(QString& failure)
{
    db::Connection& connection = DataModule2->IBDatabase1;
    previousversion::DataPump pump(connection, IBTransaction1);
    try {
        // The connection may be closed at this point, for instance after a database verification.
        if (!connection.connected())
            connection.open();
        const previousversion::PracticeUse use = previousversion::practiceUse(connection);
        if (use.inUse() && !confirmUsedPractice(use))
            return false;
        // A practice in use keeps its own settings, as the question promised; an empty one is
        // pumped without a question and with this switched off.
        pump.setKeepSettings(use.inUse());
    } catch (const std::exception& e) {
        // Nothing has been copied yet, so there is no transaction to undo.
        failure = db::errorText(e);
        return true;
    }

    ui::BusyCursor busy;
    mainform->ShowWaitNotice(QStringLiteral("Please wait. This can take a while..."), false);
    KeepPainted paint;
    pump.setTablesFolder(TablesFolder);
    // Lines collected here do more than inform: PumpClick offers to save them if this memo is not
    // empty.
    pump.onImportError = [this](const QString& line) { ImportErrors->appendPlainText(line); };
    pump.onTableSkipped = [this](const QString& line) { FailedTables->appendPlainText(line); };
    pump.onStatementError = [](const QString& message) { ui::dialogs().info(message); };
    const QLocale locale;
    // The lambda holds paint and locale by reference, so the pump may report progress only while
    // this method is running.
    pump.onProgress = [&](const previousversion::PumpProgress& progress) {
        // At least 1: an empty range would make the bar a busy indicator.
        ProgressBar1->setRange(0, int(std::clamp<qint64>(progress.records, 1, INT_MAX)));
        // The bar counts in int: 3,000,000,000 rows would show as 2,147,483,647, while the status
        // text below gives the full number.
        ProgressBar1->setValue(int(std::min<qint64>(progress.rowsRead, INT_MAX)));
        StatusBar1->setText(QStringLiteral("Data Pump: %1, %2 of %3 records")
                                .arg(progress.table, locale.toString(progress.rowsRead), locale.toString(progress.records)));
        paint();
    };
    try {
        while (const auto table = mapping_->next()) {
            // The pairs are listed before the table is copied, so after a failure in copyTable the
            // last ones shown belong to the table that failed.
            for (const previousversion::FieldPair& pair : table->pairs)
                FieldMappings->appendPlainText(pair.source + QLatin1Char('=') + pair.target);
            pump.copyTable(*table);
        }
        StatusBar1->setText(QStringLiteral("Data Pump"));
        // Reached only when every mapped table has been copied without an exception.
        pump.runFollowUps();
    } catch (const std::exception& e) {
        // The table's name follows the error text, so the user can tell where the run stopped.
        failure = db::errorText(e) + QLatin1Char(' ') + pump.currentTable();
        // Undoes only the work still open in this transaction; whatever was committed before stays
        // in the practice.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
    }
    return true;
}

void TDataPumpForm::PumpClick()
{
    const Job job(*this, {PumpButton, SearchButton, CloseButton});
    QString failure;
    const bool pumped = pump(failure);
    // Comes before every message below, so the wait notice does not linger beside a dialog that
    // needs an answer.
    mainform->HideWaitNotice();
    if (!pumped)
        return;
    if (!ImportErrors->toPlainText().isEmpty())
        offerErrorsFile();
    ui::dialogs().info(QStringLiteral("You may now close this screen"));
    // Shown last and separately; the import errors offered above are single lines collected during
    // the run, while this is what ended it.
    if (!failure.isEmpty())
        ui::dialogs().info(failure);
    // The practice's lists show what came in.
    if (DataModule2->IBDatabase1.connected()) {
        // Closed first, so that reopening reads the lists afresh. A failure to open the database
        // skips both calls.
        DataModule2->CloseAllQueries();
        DataModule2->ReopenLookups();
    }
}

void TDataPumpForm::offerErrorsFile()
{
    if (ui::dialogs().question(QStringLiteral("There have been errors importing the data\r"
                                              "Do you wish to save the results to a file to send to Torlund?")) !=
        ui::Answer::Yes)
        return;
    QSaveFile file(ErrorsFile());
    // The checks stop at the first failure. QSaveFile puts the file in place only at commit, so an
    // unsuccessful save leaves an earlier errors file as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(ImportErrors->toPlainText().toUtf8() + '\n') < 0 || !file.commit()) {
        ui::dialogs().info(file.fileName() + QStringLiteral(": ") + file.errorString());
        return;
    }
    ui::dialogs().info(QStringLiteral("Results have been saved to ") + QDir::toNativeSeparators(ErrorsFile()) +
                       QStringLiteral("\rPlease print and mail to Torlund"));
}

void RunDataPump()
{
    std::unique_ptr<previousversion::MappingFile> mapping;
    try {
        // Loaded before the window is built: if the mapping cannot be read, the user sees the
        // reason and no window opens.
        mapping = std::make_unique<previousversion::MappingFile>(previousversion::MappingFile::defaultPath());
    } catch (const std::exception& e) {
        ui::dialogs().info(QString::fromStdString(e.what()));
        return;
    }
    TDataPumpForm window(std::move(mapping));
    ui::execModal(window);
}
