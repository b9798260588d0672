// The server search wizard over a server listening on a loopback address
// this test opens: what it lists, the Save rule, and the login that follows.
// Nothing is sent beyond 127.0.0.0/8.

#include "core/serversearch.h"
#include "login_fixture.h"
#include "support/scripted_dialogs.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// The test listens on the first address alone, so the second stands for a computer that is in the
// list but does not answer on that port.
const QHostAddress Listening(u"127.0.0.2"_s);
const QHostAddress NothingThere(u"127.0.0.3"_s);

const char* const FoundText = "An Interbase server has been found\rPlease select the server you wish to use and click Save";

// The wizard, searching the given computers on the listener's port.
void searchOnly(TServerSearch& wizard, quint16 port, const std::vector<net::Candidate>& computers)
{
    // The port is the one the test's own listener was given, so the search depends on no fixed
    // port being free.
    wizard.IBLANNames1.Port = port;
    // The list is captured by copy because the search calls this after searchOnly() has returned,
    // and again for a second search. Both parameters are ignored: the same computers come back at
    // once.
    wizard.IBLANNames1.Source = [computers](const std::atomic<bool>&, const std::function<void(int)>&) {
        return computers;
    };
    // An empty name for any address keeps the machine's own name lookup out of the result. A
    // computer without a name is then listed by its address.
    wizard.IBLANNames1.ReverseLookup = [](const QHostAddress&) { return QString(); };
}

void runSearch(TServerSearch& wizard)
{
    // The button is the sign of a running search: off while it runs, on again when it ends. The
    // check that it went off comes first, since otherwise the wait below could pass at once on a
    // search that had not started. The wait keeps the event loop turning for up to ten seconds.
    wizard.SearchButtonClick();
    QVERIFY(!wizard.SearchButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(wizard.SearchButton->isEnabled(), 10000);
}

}  // namespace

class tst_ServerSearch : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test. A server name kept by an earlier test or run would break the
        // check that a refused Save writes nothing.
        settings::UserSettings key;
        key.deleteValue(u"Server"_s);
        key.deleteValue(u"ActiveServer"_s);
    }

    void theServerFoundIsKeptForTheLogin()
    {
        LoginFixture fixture;
        QTcpServer server;
        // No port is given, so the system picks a free one; searchOnly() passes it on to the
        // wizard.
        QVERIFY(server.listen(Listening));
        TServerSearch wizard(*mainform);
        searchOnly(wizard, server.serverPort(), {{u"RECEPTION"_s, Listening}, {QString(), NothingThere}});
        wizard.NextButtonClick();
        QCOMPARE(wizard.Pages->currentIndex(), 1);

        ScriptedDialogs dialogs;
        // The box opens while the search runs, so it has to be announced to the script beforehand.
        dialogs.expect(BoxKind::Info, FoundText);
        runSearch(wizard);
        // The memos show both computers asked, whether they answered or not, while ServerList
        // holds just the one that did.
        QCOMPARE(wizard.ComputersMemo->toPlainText(), u"RECEPTION\n127.0.0.3"_s);
        QCOMPARE(wizard.AddressesMemo->toPlainText(), u"127.0.0.2\n127.0.0.3"_s);
        QCOMPARE(wizard.ServerList->count(), 1);
        QVERIFY(wizard.ServerList->item(0)->isSelected());  // chosen already: Save never keeps an empty name
        QVERIFY(wizard.SaveButton->isEnabled());

        // A second search adds to the memos; the list holds its own result.
        dialogs.expect(BoxKind::Info, FoundText);
        runSearch(wizard);
        QCOMPARE(wizard.ComputersMemo->toPlainText(), u"RECEPTION\n127.0.0.3\nRECEPTION\n127.0.0.3"_s);
        QCOMPARE(wizard.ServerList->count(), 1);

        // With the selection cleared, Save asks for a server and writes no setting. The wizard can
        // still be used, so the same object goes on to save properly below.
        wizard.ServerList->clearSelection();
        dialogs.expect(BoxKind::Info, "Please select the server you wish to use.");
        wizard.SaveButtonClick();
        QVERIFY(!settings::UserSettings().valueExists(u"Server"_s));

        wizard.ServerList->item(0)->setSelected(true);
        wizard.SaveButtonClick();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        settings::UserSettings key;
        // Both settings receive the name shown in the list, RECEPTION, and not its address
        // 127.0.0.2.
        QCOMPARE(key.readString(u"Server"_s), u"RECEPTION"_s);
        QCOMPARE(key.readString(u"ActiveServer"_s), u"RECEPTION"_s);
        // The login window is made after the save, so its combo box shows what was stored.
        TLog_In login(*mainform);
        QCOMPARE(login.ComboBox1->currentText(), u"RECEPTION"_s);
    }

    void noServerFoundLeavesSaveOff()
    {
        LoginFixture fixture;
        QTcpServer server;
        QVERIFY(server.listen(Listening));
        TServerSearch wizard(*mainform);
        searchOnly(wizard, server.serverPort(), {{QString(), NothingThere}});
        wizard.NextButtonClick();
        runSearch(wizard);  // no box: a strict script would fail on one
        QCOMPARE(wizard.ComputersMemo->toPlainText(), u"127.0.0.3"_s);
        // The computer that was asked appears in the memo, but without an answer it does not reach
        // the list, and so Save stays off.
        QCOMPARE(wizard.ServerList->count(), 0);
        QVERIFY(!wizard.SaveButton->isEnabled());
    }
};

QTEST_MAIN(tst_ServerSearch)
#include "tst_serversearch.moc"
