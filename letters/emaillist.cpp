/*
 * Gathers e-mail addresses from database pages or typed text and hands them back to the caller.
 * Each entry of Pages becomes a tab with its own query and grid, kept in Sources under the same
 * index as the tab; the final tab takes typed text and has no entry there. The queries share one
 * transaction, and PageChange() closes the others before it opens one. Addresses collect in
 * RecipientList, which done() copies into the caller's list.
 */
#include "letters/emaillist.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/mail/mail.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The column named by key must be among those that sql selects: the grid tells rows apart by it
// and then hides it.
struct Page {
    const char* caption;
    const char* sql;
    const char* key;
};

// The order here is the tab order. Each query selects an email column, needed by the Count summary
// and by AddSelectedClick(). The filter drops null addresses only, so an empty one can still show.
const Page Pages[] = {
    {"Clients", "select accnumber, title, first, middle, surname, add1, email from patper where email is not null",
     "ACCNUMBER"},
    {"GP's", "select docnumber, title, first, surname, practice, email from GP where email is not null", "DOCNUMBER"},
    {"Heath Companies", "select comnumber, name, add1, email from healthco where email is not null", "COMNUMBER"},
    {"Groups", "select accnumber, name, add1, email from group_ where email is not null", "ACCNUMBER"},
    {"Contacts", "select CONTACTNUM, TITLE, FIRST, SURNAME, ADD1, EMAIL from CONTACT where email is not null",
     "CONTACTNUM"},
};

const QString Email = QStringLiteral("EMAIL");

}  // namespace

TfrmEmailList::TfrmEmailList(QStringList& recipients, QWidget* parent)
    : TfrmEmailList(recipients, DataModule2->IBDatabase1, parent)
{
}

TfrmEmailList::TfrmEmailList(QStringList& recipients, db::Connection& connection, QWidget* parent)
    : QDialog(parent), emailtransaction(connection), recipients_(recipients)
{
    setupUi(connection);
    // The window's recipients are shown once, as the picker opens: showing
    // them again whenever it became active would send the mail to them twice.
    RecipientList->addItems(recipients_);
    // The first tab became current while setupUi() was adding the tabs, before currentChanged was
    // connected, so its query has to be opened by hand.
    PageChange(0);
}

// Sources holds plain pointers, so the queries are deleted here, while the transaction they were
// built on still exists. The grids belong to the tab widget.
TfrmEmailList::~TfrmEmailList()
{
    for (Source& source : Sources)
        delete source.query;
}

void TfrmEmailList::setupUi(db::Connection& connection)
{
    setWindowTitle(QStringLiteral("Kestrix Email List"));
    resize(900, 520);
    PageControl1 = new QTabWidget;
    for (const Page& page : Pages) {
        Source source;
        source.query = new db::Query(connection, &emailtransaction);
        source.query->setSQL(QString::fromUtf8(page.sql));
        source.grid = new grid::DataGrid;
        source.grid->setMultiSelect(true);
        source.grid->setKeyField(QString::fromUtf8(page.key));
        source.grid->setSummary(Email, grid::SummaryKind::Count, QStringLiteral("Count is 0"));
        UsePlainRowColours(*source.grid);
        source.grid->setDataset(source.query);
        // The key tells rows apart; the user picks by name and address.
        const QString key = QString::fromUtf8(page.key);
        // The grid pointer and the key are captured by value because source and key are gone when
        // this pass of the loop ends, before the query is opened.
        source.query->afterOpen = [grid = source.grid, key](db::Query&) { grid->setColumnHidden(key, true); };
        PageControl1->addTab(source.grid, QString::fromUtf8(page.caption));
        Sources.push_back(source);
    }
    auto* special = new QWidget;
    SpecialEdit = new QLineEdit;
    auto* specialLayout = new QVBoxLayout(special);
    specialLayout->addWidget(new QLabel(QStringLiteral("Any other email address not stored in Kestrix")));
    specialLayout->addWidget(SpecialEdit);
    specialLayout->addStretch();
    PageControl1->addTab(special, QStringLiteral("Special"));
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmEmailList::PageChange);

    AddSelectedButton = new QPushButton(QStringLiteral("<<"));
    AddSelectedButton->setToolTip(QStringLiteral("Add the selected rows' email addresses to the recipient list"));
    AddTypedButton = new QPushButton(QStringLiteral("<"));
    AddTypedButton->setToolTip(QStringLiteral("Add the typed email address to the recipient list"));
    RemoveButton = new QPushButton(QStringLiteral(">>"));
    RemoveButton->setToolTip(QStringLiteral("Remove the selected recipient"));
    connect(AddSelectedButton, &QPushButton::clicked, this, &TfrmEmailList::AddSelectedClick);
    connect(AddTypedButton, &QPushButton::clicked, this, &TfrmEmailList::AddTypedClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TfrmEmailList::RemoveClick);

    RecipientList = new QListWidget;
    if (mainform) {
        QPalette palette = RecipientList->palette();
        palette.setColor(QPalette::Base, mainform->PrivateRowColour);
        palette.setColor(QPalette::Text, mainform->GridTextColour);
        RecipientList->setPalette(palette);
    }
    auto* listPanel = new QVBoxLayout;
    listPanel->addWidget(new QLabel(QStringLiteral("Recipient List")));
    listPanel->addWidget(RecipientList, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddSelectedButton);
    buttons->addWidget(AddTypedButton);
    buttons->addWidget(RemoveButton);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(listPanel, 2);
    layout->addLayout(buttons);
    layout->addWidget(PageControl1, 5);
}

// Going from Clients (index 0) to GP's (index 1) closes query 0, commits, starts the transaction
// again and opens query 1, so the new page is read in a fresh transaction. Special (index 5) has
// no query: the open one is closed, the transaction is committed and nothing is opened.
void TfrmEmailList::PageChange(int index)
{
    try {
        for (int i = 0; i < int(Sources.size()); ++i) {
            if (i != index && Sources[size_t(i)].query->isOpen())
                Sources[size_t(i)].query->close();
        }
        // No commit is made while the wanted query is already open, since it reads in this
        // transaction.
        if (emailtransaction.active() && (index < 0 || index >= int(Sources.size()) || !Sources[size_t(index)].query->isOpen()))
            emailtransaction.commit();
        if (index >= 0 && index < int(Sources.size())) {
            emailtransaction.ensureStarted();
            Sources[size_t(index)].query->open();
        }
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TfrmEmailList::addRecipient(const QString& address) { RecipientList->addItem(address); }

void TfrmEmailList::AddSelectedClick()
{
    const int page = PageControl1->currentIndex();
    if (page < 0 || page >= int(Sources.size()))
        return;
    Source& source = Sources[size_t(page)];
    if (!source.query->isOpen())
        return;
    try {
        // The callback reads the address from the query, so it relies on the grid placing the
        // query on each selected row in turn. Blank addresses are skipped; repeats are kept.
        source.grid->forEachSelectedRow([&] {
            const QString address = source.query->field(Email).asString().trimmed();
            if (!address.isEmpty())
                addRecipient(address);
            return true;
        });
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

// A typed address is checked on entry, while those taken from the grids are first checked when the
// message is sent.
void TfrmEmailList::AddTypedClick()
{
    const QString address = SpecialEdit->text().trimmed();
    const QString problem = mail::addressProblem(address);
    if (!problem.isEmpty()) {
        ui::dialogs().info(problem);
        return;
    }
    addRecipient(address);
}

// Deleting a QListWidgetItem also takes it out of its list; with no current item this deletes
// null, which does nothing.
void TfrmEmailList::RemoveClick() { delete RecipientList->currentItem(); }

QStringList TfrmEmailList::recipients() const
{
    QStringList out;
    for (int i = 0; i < RecipientList->count(); ++i)
        out << RecipientList->item(i)->text();
    return out;
}

// QDialog brings accept, reject and the window's close button through here. The caller's list is
// written first, so a failing commit cannot lose the choice, and the queries are closed before
// their transaction is committed.
void TfrmEmailList::done(int result)
{
    recipients_ = recipients();
    for (Source& source : Sources)
        source.query->close();
    try {
        if (emailtransaction.active())
            emailtransaction.commit();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    QDialog::done(result);
}
