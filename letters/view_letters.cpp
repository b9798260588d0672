/*
 * Lists the letters recorded for one account in an editable grid and opens the current one in a
 * letters window. The opener sets Account before showing the window, since the first show runs the
 * query with it. Edits and deletions end in saveAtOnce(), which commits the window's own
 * transaction and reads the list again through openLetters().
 */
#include "letters/view_letters.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "letters/letterstore.h"
#include "letters/wp1.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/grid/datagrid.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// DataModule2 must exist by now, as both the transaction and the query are built on its
// connection. The query keeps to this window's transaction, which is declared before it and
// therefore outlives it.
TPatientLetters::TPatientLetters(QWidget* parent)
    : QDialog(parent), LettersTransaction(DataModule2->IBDatabase1), viewletters(DataModule2->IBDatabase1, &LettersTransaction)
{
    setWindowTitle(QStringLiteral("Patient Letters"));
    resize(720, 420);
    viewletters.setSQL(QStringLiteral("select * from letter where accnumber = :account"));
    const QStringList columns = {QStringLiteral("FILENAME"), QStringLiteral("DESCRIPTIO")};
    db::applyUpdateSql(viewletters, db::updateSqlFor(QStringLiteral("LETTER"), QStringLiteral("LETNUM"), columns, columns));
    viewletters.setKeepRowKey(QStringLiteral("LETNUM"));
    // Runs at each open, so the labels and hidden columns are set again whenever the list is
    // reread.
    viewletters.afterOpen = [](db::Query& query) {
        query.field(QStringLiteral("FILENAME")).setDisplayLabel(QStringLiteral("File Name"));
        query.field(QStringLiteral("DESCRIPTIO")).setDisplayLabel(QStringLiteral("Description"));
        for (const char* hidden : {"LETNUM", "ACCNUMBER"}) {
            if (db::Field* field = query.findField(QLatin1String(hidden)))
                field->setVisible(false);
        }
    };
    // The navigator shows no insert button; this hook stops an insert begun any other way, the
    // exception ending it after the message.
    viewletters.beforeInsert = [](db::Query&) {
        ui::dialogs().info(QStringLiteral("Sorry, you cannot add records here"));
        throw db::Abort();
    };

    auto* layout = new QVBoxLayout(this);
    Heading = new QLabel;
    Heading->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(Heading);
    DBGrid1 = new grid::DataGrid;
    DBGrid1->setEditable(true);
    DBGrid1->setColumnWidth(QStringLiteral("FILENAME"), 420);
    DBGrid1->setColumnWidth(QStringLiteral("DESCRIPTIO"), 220);
    DBGrid1->setColumnHidden(QStringLiteral("LETNUM"), true);
    DBGrid1->setColumnHidden(QStringLiteral("ACCNUMBER"), true);
    layout->addWidget(DBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    DBNavigator1 = new db::Navigator;
    using B = db::NavigatorButton;
    DBNavigator1->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh});
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    PreviewButton = new QPushButton(QStringLiteral("Open"));
    PreviewButton->setToolTip(QStringLiteral("Preview letter"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(PreviewButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    DBGrid1->setDataset(&viewletters);
    DBNavigator1->setDataset(&viewletters);
    connect(PreviewButton, &QPushButton::clicked, this, [this] { PreviewClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] {
        // The query is closed before the window, so the grid and navigator let go of the rows
        // first.
        viewletters.close();
        close();
    });
    // Each edit or deletion, from the navigator or the grid, is saved once
    // the dataset has finished with it.
    auto saveLater = [this](db::Query&) { QMetaObject::invokeMethod(this, [this] { saveAtOnce(); }, Qt::QueuedConnection); };
    viewletters.afterPost = saveLater;
    viewletters.afterDelete = saveLater;
}

TPatientLetters::~TPatientLetters()
{
    viewletters.close();
    if (LettersTransaction.active()) {
        // A failed commit is swallowed here, because an exception must not leave a destructor.
        try {
            LettersTransaction.commit();
        } catch (const std::exception&) {
        }
    }
}

// Opened and checked once, when the window is first shown.
void TPatientLetters::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown again after being hidden; the flag keeps the query and the "no
    // letters" message to the first time.
    if (shown_)
        return;
    shown_ = true;
    try {
        openLetters();
        if (viewletters.isEmpty())
            ui::dialogs().info(QStringLiteral("There are no letters for this patient"));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// Closed first so that the account can be set and the rows read anew; the transaction has to be
// running before the query opens. Errors go to the caller.
void TPatientLetters::openLetters()
{
    viewletters.close();
    viewletters.setParam(QStringLiteral("account"), Account);
    LettersTransaction.ensureStarted();
    viewletters.open();
}

// Each edit or deletion is committed on the window's own transaction at
// once, so no rollback elsewhere can undo it.
void TPatientLetters::saveAtOnce()
{
    if (LettersTransaction.active())
        db::commitAndReopen(LettersTransaction, [this] { openLetters(); });
}

// Does nothing without a current row. A letter that cannot be found, or whose file ends in .doc in
// any letter case, gives a message instead of a window.
void TPatientLetters::PreviewClick()
{
    if (!viewletters.isOpen() || viewletters.isEmpty())
        return;
    const QString stored = viewletters.field(QStringLiteral("FILENAME")).asString();
    const QString folder = mainform ? mainform->LettersDirectory : QString();
    const QString path = letters::findLetterFile(stored, folder);
    if (path.isEmpty()) {
        ui::dialogs().info(QStringLiteral("This letter cannot be found either on this system or on any remote system"));
        return;
    }
    // The whole suffix is compared, so "letter.Doc" stops here while "letter.docx" goes on to
    // LoadFile().
    if (QFileInfo(path).suffix().toUpper() == QLatin1String("DOC")) {
        ui::dialogs().info(QStringLiteral("This is a Microsoft Word Document"));
        return;
    }
    {
        // The block destroys the letters window before the list is reread, and its destructor
        // commits what it still has open. LoadFile() shows its own warning, so a failed load needs
        // no message here.
        TWPForm window(this);
        if (window.LoadFile(path))
            ui::execModal(window);
    }
    try {
        openLetters();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}
