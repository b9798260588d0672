/*
 * Shows the current client's attached documents in an editable grid and opens the selected one.
 * Changes are committed as soon as the navigator posts or deletes, and the list is then read
 * again. For opening, the path, the computer that holds the document, this computer's name and
 * whether a socket exists go to documentOpening, whose answer leads to the desktop, a network
 * request or a message.
 */
#include "clients/documentsviewer.h"

#include "billing/gridcolumns.h"
#include "clients/attacheddocuments.h"
#include "clients/currentclient.h"
#include "core/datamod.h"
#include "core/main.h"
#include "core/openfile.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/grid/datagrid.h"
#include "platform/net/datagrams.h"
#include "platform/net/sockets.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUdpSocket>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString Key = QStringLiteral("DOCNUM");

bool openWithDesktop(const QString& path)
{
    // The path is turned into a file URL, so characters such as spaces or "#" in a file name are
    // not read as URL syntax. An OpenDocument handler set on the main window takes the place of
    // the desktop.
    const QUrl url = QUrl::fromLocalFile(path);
    return mainform && mainform->OpenDocument ? mainform->OpenDocument(url) : QDesktopServices::openUrl(url);
}

}  // namespace

Tfrmdocmentsviewer::Tfrmdocmentsviewer(QWidget* parent) : Tfrmdocmentsviewer(DataModule2->IBDatabase1, parent) {}

Tfrmdocmentsviewer::Tfrmdocmentsviewer(db::Connection& connection, QWidget* parent)
    : QDialog(parent), IBTransaction1(connection), IBQuery1(connection, &IBTransaction1)
{
    IBQuery1.setSQL(QStringLiteral("select * from documents where accnumber = :account"));
    // COMPUTERNAME is left out of the written columns, which is why the grid makes it read only:
    // an edit there would not reach the table.
    db::applyUpdateSql(IBQuery1, db::updateSqlFor(QStringLiteral("DOCUMENTS"), Key,
                                                  {QStringLiteral("DOCUMENT"), QStringLiteral("DOCUMENTDESCRIPTION"),
                                                   QStringLiteral("ATTACHEDDATE")},
                                                  {}));
    IBQuery1.setKeepRowKey(Key);
    // The grid and the afterOpen handler must exist before OpenList runs at the end, or the first
    // opening would not set up the columns.
    setupUi();
    readRequestTarget();
    // Without a network the pointer stays null, and OpenClick passes that on as the fact that no
    // request can be sent.
    if (net::networkPresent()) {
        IdUDPClient1 = new QUdpSocket(this);
    }
    OpenList();
}

Tfrmdocmentsviewer::~Tfrmdocmentsviewer() = default;

void Tfrmdocmentsviewer::setupUi()
{
    setWindowTitle(QStringLiteral("Attached documents"));
    resize(820, 420);
    cxGrid1 = new grid::DataGrid;
    cxGrid1->setEditable(true);
    cxGrid1->setSummary(QStringLiteral("DOCUMENT"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    cxGrid1->setColumnReadOnly(QStringLiteral("COMPUTERNAME"), true);
    UsePlainRowColours(*cxGrid1);
    for (const auto& [field, width] : {std::pair{"DOCUMENT", 330}, {"DOCUMENTDESCRIPTION", 220}, {"ATTACHEDDATE", 90},
                                       {"COMPUTERNAME", 120}})
        cxGrid1->setColumnWidth(QLatin1String(field), width);
    cxGrid1->setDataset(&IBQuery1);
    IBQuery1.afterOpen = [this](db::Query&) {
        ShowColumns(*cxGrid1, {{"DOCUMENT", "Document"},
                               {"DOCUMENTDESCRIPTION", "Description"},
                               {"ATTACHEDDATE", "Date"},
                               {"COMPUTERNAME", "Computer"}});
    };

    DBNavigator1 = new db::Navigator;
    using B = db::NavigatorButton;
    DBNavigator1->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh});
    DBNavigator1->setDataset(&IBQuery1);
    // Throwing db::Abort is how a handler cancels the navigator's action; any answer but Yes
    // therefore keeps the row.
    DBNavigator1->beforeAction = [](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Delete &&
            ui::dialogs().question(QStringLiteral("Delete record?"), ui::Buttons::YesNo) != ui::Answer::Yes)
            throw db::Abort();
    };
    // A deleted row goes from the list only; the file stays where it is.
    DBNavigator1->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        // Edit, Cancel and the moves leave the transaction alone, so a row being edited is not
        // disturbed. Refresh commits as well, so the list is read in a new transaction and not in
        // the old one's view of the data.
        if (button == B::Delete || button == B::Post || button == B::Refresh)
            db::commitAndReopen(IBTransaction1, [this] { OpenList(); });
    };
    OpenButton = new QPushButton(QStringLiteral("Open"));
    OpenButton->setToolTip(QStringLiteral("Open the selected document"));
    connect(OpenButton, &QPushButton::clicked, this, &Tfrmdocmentsviewer::OpenClick);

    auto* bar = new QHBoxLayout;
    bar->addWidget(DBNavigator1);
    bar->addStretch();
    bar->addWidget(OpenButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(cxGrid1, 1);
}

void Tfrmdocmentsviewer::readRequestTarget()
{
    const settings::UserSettings key;
    const QHostAddress address(key.readString(QStringLiteral("DocumentRequestAddress")).trimmed());
    // Only an IPv4 address replaces the default. A host name or an IPv6 address is ignored and
    // requests keep going to the broadcast address.
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        RequestAddress = address;
    const int port = key.readInt(QStringLiteral("DocumentRequestPort"), RequestPort);
    // The range is checked before the value is narrowed to 16 bits: 70000 would otherwise turn
    // into port 4464. A port out of range leaves 5544 in place.
    if (port > 0 && port <= 65535)
        RequestPort = quint16(port);
}

void Tfrmdocmentsviewer::OpenList() { OpenForCurrentClient(IBTransaction1, IBQuery1); }

void Tfrmdocmentsviewer::OpenClick()
{
    if (!IBQuery1.isOpen() || IBQuery1.currentRow() < 0)
        return;
    const QString path = IBQuery1.field(QStringLiteral("DOCUMENT")).asString().trimmed();
    // The decision is made apart from this window, from plain values; nothing is opened or sent
    // until the switch below acts on it.
    const DocumentOpening opening = documentOpening(path, IBQuery1.field(QStringLiteral("COMPUTERNAME")).asString(),
                                                    thisComputerName(), IdUDPClient1 != nullptr);
    switch (opening.action) {
    case DocumentOpening::Action::Open:
        if (!openWithDesktop(path))
            ui::dialogs().info(QStringLiteral("There is no application associated with the given filename extension."));
        break;
    case DocumentOpening::Action::Request:
        // The socket is used without a test, so documentOpening must answer Request only when its
        // last argument was true. The datagram is sent and the method returns; no reply is awaited
        // here.
        IdUDPClient1->writeDatagram(net::encodeDocumentRequest(path, thisComputerName()), RequestAddress, RequestPort);
        break;
    default:
        // Any other action comes with its own text for the user.
        ui::dialogs().info(opening.message);
        break;
    }
}
