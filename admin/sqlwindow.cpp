/*
 * Runs SQL typed by the administrator on a transaction of the window's own, apart from the
 * program's other work. ExecuteClick() sends the memo's text either to runWhole(), as one
 * statement with the program's queries closed around it, or to runLineByLine(), which splits it
 * first. Both go through execute(), which commits after each statement, so a line-by-line run
 * cannot be undone as a whole.
 */
#include "admin/sqlwindow.h"

#include "core/datamod.h"
#include "core/main.h"
#include "core/usersecurity.h"
#include "platform/db/sqlparams.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The query keeps to this window's transaction, which has to be constructed before it; the member
// order in the class ensures that. DataModule2 must already exist.
TSQLWindow::TSQLWindow(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    setupUi();
}

void TSQLWindow::setupUi()
{
    setObjectName(QStringLiteral("SQLWindow"));
    setWindowTitle(QStringLiteral("SQLWindow"));
    auto* heading = new QLabel(QStringLiteral("Kestrix SQL Window (Please use under guidance ONLY)"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    ParamCheck = new QCheckBox(QStringLiteral("Parameter check"));
    ParamCheck->setChecked(true);
    // The box is ticked before this connection is made, so only later changes reach IBQuery1.
    connect(ParamCheck, &QCheckBox::toggled, this, [this](bool on) { IBQuery1.setParamCheck(on); });
    LineByLine = new QCheckBox(QStringLiteral("Execute line by line?"));
    Memo1 = new QPlainTextEdit;
    LoadButton = new QPushButton(QStringLiteral("Load from file"));
    ExecuteButton = new QPushButton(QStringLiteral("Execute Query"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(LoadButton, &QPushButton::clicked, this, &TSQLWindow::LoadClick);
    connect(ExecuteButton, &QPushButton::clicked, this, &TSQLWindow::ExecuteClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Buttons in a QDialog are auto-default, and Enter could press one; running SQL should take a
    // deliberate click.
    for (QPushButton* button : {LoadButton, ExecuteButton, CloseButton})
        button->setAutoDefault(false);

    auto* options = new QHBoxLayout;
    options->addWidget(ParamCheck);
    options->addWidget(LineByLine);
    options->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LoadButton);
    buttons->addWidget(ExecuteButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(options);
    layout->addWidget(Memo1);
    layout->addLayout(buttons);
    resize(640, 440);
}

void TSQLWindow::LoadClick()
{
    const QString path = ui::dialogs().openFile(QStringLiteral("Kestrix SQL File Selection Window"), QString(),
                                                QStringLiteral("Kestrix SQL Files|*.SQL"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ui::dialogs().info(path + QStringLiteral(": ") + file.errorString());
        return;
    }
    // The file's text replaces what the memo held and is read as UTF-8; nothing runs until Execute
    // is clicked.
    Memo1->setPlainText(QString::fromUtf8(file.readAll()));
}

void TSQLWindow::execute(const QString& statement)
{
    // The previous commit ended the transaction, while a failed statement in a line-by-line run
    // may have left it open; this serves both cases.
    IBTransaction1.ensureStarted();
    IBQuery1.setSQL(statement);
    // A null compares equal to nothing, so "delete from T where ID = :ID" runs but deletes no
    // rows.
    for (const QString& name : IBQuery1.paramNames())
        IBQuery1.setParam(name, QVariant());
    IBQuery1.execSQL();
    IBTransaction1.commit();
}

void TSQLWindow::ExecuteClick()
{
    const QString text = Memo1->toPlainText();
    if (text.trimmed().isEmpty()) {
        ui::dialogs().warning(QStringLiteral("Query is empty"));
        return;
    }
    ui::BusyCursor busy;
    if (LineByLine->isChecked())
        runLineByLine(text);
    else
        runWhole(text);
}

void TSQLWindow::runWhole(const QString& text)
{
    DataModule2->CloseAllQueries();
    try {
        execute(text);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        // The failure may have come before the transaction started, so it is rolled back only when
        // active. The lookups are reopened on this path as well as after success.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
        DataModule2->ReopenLookups();
        return;
    }
    DataModule2->ReopenLookups();
    ui::dialogs().info(QStringLiteral("Query executed successfully"));
}

// With "A; B; C" and an error in B, A and C are still committed, and the closing message reports
// errors.
void TSQLWindow::runLineByLine(const QString& text)
{
    bool failed = false;
    for (const QString& statement : db::splitStatements(text)) {
        try {
            execute(statement);
        } catch (const std::exception& e) {
            // Left as it is: the next statement's commit ends it.
            ui::dialogs().info(db::errorText(e));
            failed = true;
        }
    }
    ui::dialogs().info(failed ? QStringLiteral("Query executed with errors") : QStringLiteral("Query executed successfully"));
}

void RunSQLWindow()
{
    // The user is checked here, before the window is built; TSQLWindow itself makes no such check.
    if (!users::isAdministrator(mainform->UserName)) {
        ui::dialogs().warning(QStringLiteral("Sorry, only the SYSDBA can use the SQL Window"));
        return;
    }
    TSQLWindow window;
    ui::execModal(window);
}
