// The database tools: the SQL window, the invalid-date fix and the
// verification by the server's validation.

#include "admin/databaseverify.h"
#include "admin/invaliddatefix.h"
#include "admin/sqlwindow.h"
#include "admin_fixture.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <firebird/Interface.h>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::BoxKind;

namespace {

// The fix as it meets a practice whose stored dates cannot all be read: the
// engine stores no such date, so the readers of the rows and columns named
// here fail as a conversion of such a date would.
class FixMeetingBadDates : public admin::InvalidDateFix {
public:
    using InvalidDateFix::InvalidDateFix;
    // "PATPER 102" fails its row and its column DOB; "OCPPP 1" fails for
    // another reason than a conversion.
    QStringList badDates = {"PATPER 102 DOB", "PATTREAT 7 DAT_"};
    QString otherFailure = "OCPPP 1";

protected:
    void openReader(db::Query& reader) override
    {
        const QString sql = reader.sql().toUpper();
        const QVariant key = reader.paramNames().contains("ACCOUNT") ? reader.param("ACCOUNT") : reader.param("KEY");
        for (const QString& bad : badDates) {
            const QStringList part = bad.split(' ');
            const bool thisRow = sql.contains(" FROM " + part[0] + " ") && key.toString() == part[1];
            const bool wholeRow = reader.paramNames().contains("ACCOUNT");
            if (thisRow && (wholeRow || sql.startsWith("SELECT " + part[2] + " ")))
                throw db::Error("conversion error from string", -413, {isc_convert_error});
        }
        if (sql.contains(" FROM " + otherFailure.section(' ', 0, 0) + " ") && key.toString() == otherFailure.section(' ', 1))
            throw db::Error("lock time-out on wait transaction", -901, {isc_lock_timeout});
        reader.open();
    }
};

const QStringList Practice = {
    QStringLiteral("insert into patper (accnumber, surname, dob, reg) values (101, 'Smith', '1970-01-02', '2020-01-01')"),
    QStringLiteral("insert into patper (accnumber, surname, dob, reg) values (102, 'Jones', '1980-03-04', '2020-01-01')"),
    QStringLiteral("insert into pattreat (treatnum, accnumber, dat_, line) values (7, 101, '2024-05-06', 'Assessment')"),
    QStringLiteral("insert into pattreat (treatnum, accnumber, dat_, line) values (8, 101, '2024-05-07', 'Treatment')"),
    QStringLiteral("insert into ocppp (ocpppnum, accnumber, datecreate) values (1, 101, '2024-01-01')"),
};

}  // namespace

class TestDbTools : public QObject {
    Q_OBJECT

private slots:
    // Split at semicolons outside literals, each line break a blank: the
    // statements run one by one, each committed; a failing one is told and
    // the others still run.
    void sqlWindowLineByLine()
    {
        AdminProgram program;
        program.logIn();
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, TextMatch::startsWith("Dynamic SQL Error"));
        dialogs.expect(BoxKind::Info, "Query executed with errors");
        TSQLWindow window;
        window.LineByLine->setChecked(true);
        window.Memo1->setPlainText("insert into todo (todonum, whattodo) values (1, 'first; still first');\n"
                                   "insert into\ntodo (todonum, whattodo) values (2, 'second');\n"
                                   "insert into no_such_table values (3);\n"
                                   "update todo set whattodo = whattodo || '!' -- the last\n;");
        window.ExecuteClick();
        QCOMPARE(program.value("select list(whattodo, '|') from (select whattodo from todo order by todonum)").toString(),
                 QString("first; still first!|second!"));
    }

    // In one piece, a ":NAME" is a parameter (sent as null) only while
    // "Parameter check" is ticked; unticked the text goes as typed.
    void sqlWindowParameterCheck_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("pracname");
        QTest::newRow("ticked") << true << "Query executed successfully" << "";
        QTest::newRow("unticked") << false << "Dynamic SQL Error" << "Riverside";
    }
    void sqlWindowParameterCheck()
    {
        QFETCH(bool, check);
        QFETCH(QString, message);
        QFETCH(QString, pracname);
        AdminProgram program({QStringLiteral("update config set pracname = 'Riverside'")});
        program.logIn();
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(message));
        TSQLWindow window;
        window.ParamCheck->setChecked(check);
        window.Memo1->setPlainText("update config\nset pracname = :name");
        window.ExecuteClick();
        QCOMPARE(program.value("select pracname from config").toString(), pracname);
        QVERIFY(program.connection().connected());
    }

    // A raw console: any user but SYSDBA is refused before it opens.
    void sqlWindowIsForTheAdministrator()
    {
        AdminProgram program;
        program.logIn();
        mainform->UserName = QStringLiteral("ANNE");
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        dialogs.expect(BoxKind::Warning, "Sorry, only the SYSDBA can use the SQL Window");
        RunSQLWindow();
        QVERIFY(drivers.shown().isEmpty());
    }

    // One client and one treatment with a date that cannot be read: both
    // are reported and mended through their keys, the count of 2 matches the
    // report, and a row that fails for another reason is counted unmended.
    // Without "Patients" and "Treatments" only the outcome records are walked.
    void invalidDateFixReportsEveryRow()
    {
        AdminProgram program(Practice);
        program.logIn();
        db::Transaction reads(program.connection());
        db::Transaction writes(program.connection());
        FixMeetingBadDates fix(program.connection(), reads, writes);
        QCOMPARE(fix.run(true, true), 3);
        QCOMPARE(fix.report(), (QStringList{"Account 102 faulty", "Fixing error with DOB", "Treatment 7 faulty",
                                            "Fixing error with DAT_"}));
        reads.commit();
        QCOMPARE(program.value("select count(*) from patper where dob is null").toInt(), 1);
        QVERIFY(program.value("select dob from patper where accnumber = 102").isNull());
        QVERIFY(!program.value("select reg from patper where accnumber = 102").isNull());
        QVERIFY(program.value("select dat_ from pattreat where treatnum = 7").isNull());
        QVERIFY(!program.value("select dat_ from pattreat where treatnum = 8").isNull());

        QCOMPARE(fix.run(false, false), 1);
        QVERIFY(fix.report().isEmpty());
    }

    // The server's validation runs on the closed practice with the ticked
    // options and its report shows as written; the user logs in again. A
    // validation the server refuses is shown in the server's words.
    void verification_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("practice") << false;
        QTest::newRow("no such file") << true;
    }
    void verification()
    {
        QFETCH(bool, missing);
        AdminProgram program;
        program.logIn();
        if (missing) {
            program.connection().close();
            program.connection().setDatabaseName(program.folder.filePath("DATA/gone.gdb"));
        }
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, missing ? TextMatch::startsWith("I/O error") : TextMatch("Please log in again"));
        TDatabaseVerifyForm window;
        QVERIFY(window.CheckDB->isChecked());
        window.ValidateFull->setChecked(true);
        window.VerifyClick();
        QVERIFY(!program.connection().connected());
        QVERIFY(window.VerifyButton->isEnabled());
        if (missing)
            QVERIFY(dialogs.boxes().last().text.contains("gone.gdb"));
    }
};

QTEST_MAIN(TestDbTools)
#include "tst_dbtools.moc"
