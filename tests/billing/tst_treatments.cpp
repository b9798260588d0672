// Giving treatments and items, the tariff and stock, as the main window and
// the client form open them.

#include "billing/addtreatment.h"
#include "billing/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

// A main window's action by its text (a button's hint or an item's caption).
QAction* mainAction(const QString& text)
{
    for (QAction* action : mainform->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    qFatal("no action %s", qPrintable(text));
}

}  // namespace

class TestTreatments : public QObject {
    Q_OBJECT

private slots:
    void newTreatmentAddsAStandardTariffLine()
    {
        testing::ProgramPractice p;
        billing::attachCommands(*mainform);
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        drivers.on(QStringLiteral("TAddTreatment"), [&](QDialog& d) {
            auto& form = static_cast<TAddTreatment&>(d);
            QCOMPARE(form.windowTitle(), QStringLiteral("New Treatment"));
            // Nothing typed: refused, the dialog stays.
            dialogs.expect(BoxKind::Info, "Please enter the treatment's description");
            form.SaveClick();
            QVERIFY(!form.result());
            form.Edit1->setText(QStringLiteral("Sports massage"));
            form.Charge->setValue(42.5);
            form.Edit3->setText(QStringLiteral("SM1"));
            form.SaveClick();
        });
        QAction* add = mainAction(QStringLiteral("Add a new treatment to the database"));
        QVERIFY(add->isEnabled());
        add->trigger();
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TAddTreatment")});
        QCOMPARE(p.value(QStringLiteral("select count(*) from treat where line = 'Sports massage' and charge = 42.5 "
                                        "and code = 'SM1' and healthco = 0"))
                     .toInt(),
                 1);
    }
};

QTEST_MAIN(TestTreatments)
#include "tst_treatments.moc"
