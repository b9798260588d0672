// The e-mail window with its recipient picker and account dialog, sending
// through a real SMTP server on 127.0.0.1.

#include "core/commands.h"
#include "core/main.h"
#include "letters/commands.h"
#include "letters/emailaccount.h"
#include "letters/emaillist.h"
#include "letters/frmEmail.h"
#include "letters/frmaccountinfo.h"
#include "platform/db/query.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"
#include "support/smtp_server.h"
#include "support/test_files.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using testing::SmtpServer;
using ui::BoxKind;

namespace {

// Text of the box shown when sending is tried with no account saved. The \r is part of it and
// stands between the two sentences.
const char* NoAccount = "You have not set up your email account information\rPlease do so now";

// Texts are taken from the top row down, so comparing the result also checks the order and catches
// an address listed twice.
QStringList listed(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// The account of the local server, as the dialog saves it.
void useServer(const SmtpServer& server)
{
    // Only server, port and sender address are set, so login and password keep their defaults. The
    // port comes from the running server, which must therefore be started before this is called.
    EmailAccount account;
    account.server = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.address = QStringLiteral("reception@riverside.example");
    account.write();
}

}  // namespace

// The program and its practice are made once and shared, while each test builds its own window
// and, where it sends, its own server. Message boxes and file choosers are answered by
// ScriptedDialogs, whole modal windows by ModalDrivers. An expectation has to be queued before the
// click that brings up its box, because the click does not return until the box is answered.
class tst_Email : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ProgramPractice> program;

private slots:
    void initTestCase()
    {
        // The rows are chosen for the picker. Una Lee has no address, so three clients give a list
        // of two. Tom Reed's address is stored with a blank at each end and has to come out
        // trimmed. The one group gives the Groups page a count of 1.
        program = std::make_unique<testing::ProgramPractice>(QStringList{
            QStringLiteral("insert into patper (accnumber, title, first, surname, email) values (7, 'Mrs', 'Ann', 'Hale', 'ann@example.org')"),
            QStringLiteral("insert into patper (accnumber, title, first, surname, email) values (8, 'Mr', 'Tom', 'Reed', ' tom@example.org ')"),
            QStringLiteral("insert into patper (accnumber, title, first, surname) values (9, 'Ms', 'Una', 'Lee')"),
            QStringLiteral("insert into group_ (accnumber, name, email) values (50, 'Harriers', 'club@harriers.example')"),
        });
        // The toolbar test looks up a letters command on the main window, so the commands have to
        // be attached before it runs.
        letters::attachCommands(*mainform);
    }
    void cleanupTestCase() { program.reset(); }
    // Every test starts with no account saved.
    void init()
    {
        // Settings outlive a test, and several tests save an account. Without this wipe the
        // first-sending test would find one and never get the account dialog, and its check for
        // the default port would depend on the order of the tests.
        settings::UserSettings key;
        for (const char* name : {"ISPAccount", "ISPInfo", "MyEmail", "MyPassword", "ISPPort", "ISPStartTLS", "ISPLogin"})
            key.deleteValue(QLatin1String(name));
    }

    // The picker shows the window's recipients once, however often it
    // becomes active, adds the selected rows and typed addresses, and hands
    // its list back in its order.
    void pickerEditsTheRecipientList()
    {
        ScriptedDialogs dialogs;
        // Declared outside the block because the picker hands its result back into this list,
        // which is compared once the picker is gone.
        QStringList recipients{QStringLiteral("first@example.org")};
        {
            TfrmEmailList picker(recipients);
            picker.show();
            // The activation is sent by hand, so the test does not depend on a window system
            // giving focus. If each activation filled the list, the address would be there several
            // times instead of once.
            for (int i = 0; i < 3; ++i) {
                QEvent activate(QEvent::WindowActivate);
                QCoreApplication::sendEvent(&picker, &activate);
            }
            QCOMPARE(listed(*picker.RecipientList), QStringList{QStringLiteral("first@example.org")});

            // The clients with an address, keys out of sight.
            grid::DataGrid& clients = *picker.Sources.front().grid;
            QCOMPARE(clients.dataset()->recordCount(), 2);
            QCOMPARE(clients.footerText(QStringLiteral("EMAIL")), QStringLiteral("Count is 2"));
            // The model hands out its rows in portions, and rowCount() counts just those fetched
            // so far. Everything is fetched first so that the selection below reaches the last
            // client.
            while (clients.model().canFetchMore({}))
                clients.model().fetchMore({});
            // Select without Clear adds to what is already selected, so both clients stay
            // selected, and Rows widens the one cell to its whole row.
            for (int row = 0; row < clients.model().rowCount(); ++row)
                clients.view().selectionModel()->select(clients.model().index(row, 1),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            picker.AddSelectedClick();

            // The Groups page reads its own query.
            picker.PageControl1->setCurrentIndex(3);
            // Page 3 goes with Sources[3]. Turning to it leaves the clients' query closed, which
            // is why the client rows had to be added before the page was changed.
            QCOMPARE(picker.Sources[3].query->recordCount(), 1);
            QVERIFY(!picker.Sources[0].query->isOpen());

            // Three typed entries: a blank inside the address is refused, an empty field is
            // refused, and blanks around an address are merely trimmed. Neither refused entry
            // reaches the list.
            picker.SpecialEdit->setText(QStringLiteral("ann hale@example.org"));
            dialogs.expect(BoxKind::Info, "The email address \"ann hale@example.org\" holds blanks or control characters "
                                          "and cannot be used");
            picker.AddTypedClick();
            picker.SpecialEdit->setText(QString());
            dialogs.expect(BoxKind::Info, "There is no email address entered");
            picker.AddTypedClick();
            picker.SpecialEdit->setText(QStringLiteral("  gp@surgery.example "));
            picker.AddTypedClick();
            // Row 0 is the address the window came with. The list was first, ann, tom, gp, and
            // removing the top row leaves the three added here.
            picker.RecipientList->setCurrentRow(0);
            picker.RemoveClick();
            // The list is handed back even when the picker is left by reject(), so leaving this
            // way does not undo the edits.
            picker.reject();
        }
        QCOMPARE(recipients, (QStringList{QStringLiteral("ann@example.org"), QStringLiteral("tom@example.org"),
                                          QStringLiteral("gp@surgery.example")}));
    }

    // A letter attached and sent to three recipients: the first named, the
    // other two blind copies; the window keeps the message.
    void sendsALetterToTheList()
    {
        SmtpServer server;
        // A server that could not start would make the later failures misleading, so its problem
        // is reported first.
        QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
        useServer(server);
        QTemporaryDir dir;
        const QByteArray letter = "{\\rtf1\\ansi Dear Mrs Hale,\\par}";
        const QString letterPath = testing::writeTestFile(dir.filePath(QStringLiteral("Hale admission.rtf")), letter);
        const QString otherPath = testing::writeTestFile(dir.filePath(QStringLiteral("Access map.txt")), "map");

        ScriptedDialogs dialogs;
        TfrmPatientEmail w;
        w.Recipients = {QStringLiteral("ann@example.org"), QStringLiteral("gp@surgery.example"),
                        QStringLiteral("insurer@health.example")};
        w.SubjectEdit->setText(QStringLiteral("Your admission letter"));
        w.MessageEdit->setPlainText(QStringLiteral("Please find your letter attached."));
        // One chooser answer is queued for each click. The same file is picked twice on purpose:
        // the list keeps both entries.
        for (const QString& path : {otherPath, letterPath, otherPath}) {
            dialogs.expectChooser(BoxKind::OpenFile, path);
            w.BrowseClick();
        }
        // Sorted, the first selected; "Delete Item" takes the selected one.
        QCOMPARE(w.Attachments(), (QStringList{otherPath, otherPath, letterPath}));
        // "Access map.txt" sorts before "Hale admission.rtf", so the list is map, map, letter. The
        // first delete takes index 0, the selection then rests on the second map, and the second
        // delete takes that, leaving the letter.
        QCOMPARE(w.AttachmentList->currentIndex(), 0);
        w.DeleteItemClick();
        w.DeleteItemClick();
        QCOMPARE(w.Attachments(), QStringList{letterPath});

        // The spy is attached before the click so that a quick result cannot be missed.
        QSignalSpy sent(&w, &TfrmPatientEmail::sent);
        // True means that the sending has started, not that the mail has gone. Until the sent
        // signal arrives, Sending() holds and the action is disabled, which keeps a second sending
        // from starting.
        QVERIFY(w.SendClick());
        QVERIFY(w.Sending());
        QVERIFY(!w.SendAction->isEnabled());
        QVERIFY(sent.wait(30000));
        // The signal carries the problem as text, and an empty text means success.
        QCOMPARE(sent.first().first().toString(), QString());
        QVERIFY(w.SendAction->isEnabled());

        // value(0) on an empty array gives an empty object, so a missing message fails the checks
        // below instead of crashing them.
        const QJsonObject got = server.messages(1).value(0);
        // The server was given three recipients, yet the To header names just the first.
        QCOMPARE(got.value(QStringLiteral("rcpt")).toArray().size(), 3);
        QCOMPARE(SmtpServer::header(got, QStringLiteral("To")), QStringLiteral("ann@example.org"));
        QCOMPARE(SmtpServer::header(got, QStringLiteral("From")), QStringLiteral("reception@riverside.example"));
        QCOMPARE(SmtpServer::header(got, QStringLiteral("Subject")), QStringLiteral("Your admission letter"));
        // A blind copy's address must not appear anywhere in the message as sent, headers
        // included, or the other recipients could read it.
        QVERIFY(!SmtpServer::raw(got).contains("gp@surgery.example"));
        const QJsonArray attachments = got.value(QStringLiteral("attachments")).toArray();
        QCOMPARE(attachments.size(), 1);
        QCOMPARE(attachments.at(0).toObject().value(QStringLiteral("filename")).toString(), QStringLiteral("Hale admission.rtf"));
        // The attachment is decoded and compared byte for byte, so a changed line ending or
        // character set in the RTF would show.
        QCOMPARE(QByteArray::fromBase64(attachments.at(0).toObject().value(QStringLiteral("data")).toString().toLatin1()), letter);
        QCOMPARE(w.Recipients.size(), 3);
        QCOMPARE(w.SubjectEdit->text(), QStringLiteral("Your admission letter"));
    }

    // What stops a sending, with its box; the window keeps its message.
    void sendingRefused_data()
    {
        QTest::addColumn<QStringList>("recipients");
        // The box kind travels as an int, which Qt Test can store without a registered type, and
        // is cast back when the box is expected.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("no recipients") << QStringList() << int(BoxKind::Warning)
                                       << QStringLiteral("There are no recipients to email. Please check your recipient list");
        QTest::newRow("address with a line break")
            << QStringList{QStringLiteral("ann@example.org"), QStringLiteral("x@example.org\r\nDATA")}
            << int(BoxKind::Info)
            << QStringLiteral("The email address \"x@example.org??DATA\" holds blanks or control characters and cannot be used");
    }
    void sendingRefused()
    {
        QFETCH(QStringList, recipients);
        QFETCH(int, kind);
        QFETCH(QString, text);
        SmtpServer server;
        QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
        // With an account in place, the refusal can come just from the recipients and not from
        // missing settings.
        useServer(server);
        ScriptedDialogs dialogs;
        TfrmPatientEmail w;
        w.Recipients = recipients;
        dialogs.expect(BoxKind(kind), text);
        QVERIFY(!w.SendClick());
        QVERIFY(server.messages(0, 0).isEmpty());
    }

    // A recipient the server refuses: the server's words, nothing sent, the
    // message and its list still there for another try.
    void serverRefusesARecipient()
    {
        SmtpServer::Options options;
        options.refuse = {QStringLiteral("gone@example.org")};
        SmtpServer server(options);
        QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
        useServer(server);
        ScriptedDialogs dialogs;
        TfrmPatientEmail w;
        w.Recipients = {QStringLiteral("ann@example.org"), QStringLiteral("gone@example.org")};
        QSignalSpy sent(&w, &TfrmPatientEmail::sent);
        // Only the start is compared, up to the reply code 550, because the rest is the server's
        // own wording.
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(
                                          QStringLiteral("The mail server refused the recipient gone@example.org:\r550")));
        // Unlike a bad address, this refusal is learned from the server after the sending has
        // started. SendClick() therefore returns true and the box comes before the wait for the
        // signal ends.
        QVERIFY(w.SendClick());
        QVERIFY(sent.wait(30000));
        // Ann's address was acceptable, but she gets nothing either: one refused recipient stops
        // the message for both.
        QVERIFY(server.messages(0, 0).isEmpty());
        QCOMPARE(w.Recipients.size(), 2);
    }

    // Settings never saved: sending says so and opens the account dialog,
    // whose "Save" keeps the account (the password scrambled, the same
    // after a second save); the next sending goes.
    void accountSetUpFromTheFirstSending()
    {
        SmtpServer server;
        QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        int opened = 0;
        // Runs each time the account dialog opens: first from the sending that finds no account,
        // then from AccountClick(). The counter tells the two apart.
        drivers.on(QStringLiteral("TAccountInfo"), [&](QDialog& d) {
            auto& info = static_cast<TAccountInfo&>(d);
            if (opened++ == 0) {
                QVERIFY(info.ServerEdit->text().isEmpty());
                QCOMPARE(info.ServerEdit->placeholderText(), QStringLiteral("[Unknown]"));
                // With no port saved the dialog offers 25, the standard SMTP port.
                QCOMPARE(info.PortSpin->value(), 25);
                info.ServerEdit->setText(QStringLiteral("127.0.0.1"));
                info.PortSpin->setValue(server.port());
                info.AddressEdit->setText(QStringLiteral("reception@riverside.example"));
                info.LoginEdit->setText(QStringLiteral("reception"));
                info.PasswordEdit->setText(QStringLiteral("pa55 word"));
            } else {
                // The second opening shows the password readable again, so the scrambling is
                // undone on reading. Saving it once more must not scramble the scrambled text.
                QCOMPARE(info.PasswordEdit->text(), QStringLiteral("pa55 word"));
            }
            info.SaveClick();
        });
        TfrmPatientEmail w;
        w.Recipients = {QStringLiteral("ann@example.org")};
        dialogs.expect(BoxKind::Info, NoAccount);
        // Saving the account does not resume the sending. The click still returns false and the
        // user has to send again.
        QVERIFY(!w.SendClick());
        QCOMPARE(opened, 1);
        const settings::UserSettings key;
        // What is stored must differ from what was typed. Reading it back through EmailAccount
        // gives the plain password.
        QVERIFY(key.readString(QStringLiteral("MyPassword")) != QStringLiteral("pa55 word"));
        w.AccountClick();
        QCOMPARE(EmailAccount::read().password, QStringLiteral("pa55 word"));
        QCOMPARE(EmailAccount::read().port, int(server.port()));

        QSignalSpy sent(&w, &TfrmPatientEmail::sent);
        QVERIFY(w.SendClick());
        QVERIFY(sent.wait(30000));
        QCOMPARE(sent.first().first().toString(), QString());
        QCOMPARE(server.messages(1).size(), 1);
    }

    // The toolbar's "Email" opens the window.
    void toolbarOpensTheWindow()
    {
        ModalDrivers drivers;
        // The window is modal, so without a driver to reject it runCommand() would not return.
        drivers.on(QStringLiteral("TfrmPatientEmail"), [](QDialog& d) { d.reject(); });
        const Command* email = mainform->command(QStringLiteral("ToolButton38Click"));
        QVERIFY(email && email->available());
        runCommand(*email, mainform->commandState());
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TfrmPatientEmail")});
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Email)
#include "tst_email.moc"
