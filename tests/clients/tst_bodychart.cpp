// The body chart: its marks with the body's outline kept over them, a
// treatment's picture drawn, saved and read back through the case notes,
// its settings, pictures that cannot be read, and its printout.

#include "clients/bodychart.h"
#include "clients/commands.h"
#include "clients/frmpatientnotes.h"
#include "clients/picform.h"
#include "clients/picprint.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/picture/bitmap.h"
#include "platform/picture/deflate.h"
#include "platform/picture/storedpicture.h"
#include "platform/report/output.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Red = qRgb(255, 0, 0);

// White, with the body's "outline": a black line down column 50.
QImage outlined()
{
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(50, y, Black);
    return image;
}

QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }

// Client 7, Mrs Ann Hale, with a case history for episode 1 and one
// treatment without a picture.
class Practice : public testing::ProgramPractice {
public:
    Practice()
        : ProgramPractice({
              QStringLiteral("update config set pracname = 'Riverside Physiotherapy', pracadd1 = '1 River Road', "
                             "tel1 = '01234 567890', invheaderp = '1'"),
              QStringLiteral("insert into physio (phynumber, first, surname) values (1, 'Ada', 'Lane')"),
              QStringLiteral("insert into patper (accnumber, title, first, surname, add1, postcode, episode) "
                             "values (7, 'Mrs', 'Ann', 'Hale', '4 Mill Lane', 'AB1 2CD', 1)"),
              QStringLiteral("insert into cases (caseid, accnumber, episode, consid) values (100, 7, 1, 1)"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line) values (21, 7, 1, '2024-03-01', 'Assessment')"),
          })
    {
        clients::attachCommands(*mainform);
        makeCurrent(7);
    }
    QByteArray storedPicture() { return value(QStringLiteral("select picture from treatmentdocs where treatnum = 21")).toByteArray(); }
};

void clearSettings()
{
    settings::UserSettings key;
    for (const char* name : {"PicformState", "PicformTop", "PicformLeft", "PicformHeight", "Picformwidth",
                             "PicformScrollBoxWidth", "PicformFont", "PicformFontSize", "MedPicture"})
        key.deleteValue(QLatin1String(name));
}

}  // namespace

class TestBodyChart : public QObject {
    Q_OBJECT

private slots:
    void init() { clearSettings(); }

    // Each mark in the colour chosen, the outline's black left over it.
    void marksKeepTheOutline_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<QPoint>("inside");
        QTest::addColumn<int>("sizeDrawn");
        QTest::newRow("square") << int(BodyChart::Mark::Square) << QPoint(47, 25) << 15;
        QTest::newRow("circle") << int(BodyChart::Mark::Circle) << QPoint(52, 27) << 15;
        // A triangle of odd size is drawn one larger: its base is 16 wide.
        QTest::newRow("triangle") << int(BodyChart::Mark::Triangle) << QPoint(47, 26) << 16;
    }
    void marksKeepTheOutline()
    {
        QFETCH(int, mark);
        QFETCH(QPoint, inside);
        QFETCH(int, sizeDrawn);
        BodyChart chart;
        chart.setPicture(outlined());
        chart.colour = Qt::red;
        const QPoint at = mark == int(BodyChart::Mark::Triangle) ? QPoint(50, 20) : QPoint(45, 20);
        QCOMPARE(chart.mark(BodyChart::Mark(mark), at, 15), sizeDrawn);
        QCOMPARE(pixel(chart.picture(), inside.x(), inside.y()), Red);
        QCOMPARE(pixel(chart.picture(), 50, 26), Black);  // the outline through the mark
        QCOMPARE(pixel(chart.picture(), 90, 70), White);
        // Saved at 8 bits with its colours.
        const QImage saved = chart.result();
        QCOMPARE(picture::bitsPerPixel(saved), 8);
        QCOMPARE(pixel(saved, inside.x(), inside.y()), Red);
    }

    void textAndErasing()
    {
        BodyChart chart;
        chart.setPicture(outlined());
        chart.colour = Qt::red;
        chart.mark(BodyChart::Mark::Square, QPoint(30, 30), 30);
        chart.erase(QPoint(45, 45));
        QCOMPARE(pixel(chart.picture(), 45, 45), White);  // erased
        QCOMPARE(pixel(chart.picture(), 50, 45), Black);  // the outline stays
        QCOMPARE(pixel(chart.picture(), 32, 58), Red);    // out of reach of the eraser
        chart.mark(BodyChart::Mark::Text, QPoint(5, 5), 15, QStringLiteral("L knee"));
        bool inked = false;
        for (int x = 5; x < 40 && !inked; ++x) {
            for (int y = 5; y < 25 && !inked; ++y)
                inked = pixel(chart.picture(), x, y) != White;
        }
        QVERIFY(inked);
        QCOMPARE(chart.colour, QColor(Qt::red));  // a text mark leaves the colour
    }

    // "Add a picture" of the case notes opens the chart with "Save"; the
    // picture drawn is stored and shows again; "Edit the current picture"
    // hands it back to the chart, which stores the edit.
    void drawnSavedAndReadBack()
    {
        Practice program;
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        QImage handedIn;
        drivers.on(QStringLiteral("TPictureForm"), [&](QDialog& d) {
            auto& form = static_cast<TPictureForm&>(d);
            QVERIFY(form.SaveButton->isVisible());
            handedIn = form.chart.picture();
            form.ColourBox->setCurrentIndex(form.ColourBox->findText(QStringLiteral("Red")));
            form.ColourClick();
            form.Options->button(int(BodyChart::Mark::Triangle))->setChecked(true);
            form.ShapeSize->setValue(15);
            form.MarkAt(QPoint(200, 100));
            QCOMPARE(form.ShapeSize->value(), 16);
            form.SaveClick();
        });
        TPatientNotes notes;
        notes.show();
        QCoreApplication::processEvents();
        QVERIFY(notes.AddPictureButton->isEnabled());
        notes.AddPictureClick();
        const picture::StoredPicture first = picture::readStoredPicture(program.storedPicture());
        QVERIFY2(first.problem.isEmpty(), qPrintable(first.problem));
        QCOMPARE(picture::bitsPerPixel(first.image), 8);
        QCOMPARE(first.image.size(), QImage(defaultBodyPicture()).size());
        QCOMPARE(pixel(first.image, 200, 105), Red);

        QVERIFY(notes.EditPictureButton->isEnabled());
        notes.EditPictureClick();
        QCOMPARE(pixel(handedIn, 200, 105), Red);  // the stored picture was handed in
        QCOMPARE(drivers.shown().size(), 2);
        QVERIFY(picture::readStoredPicture(program.storedPicture()).problem.isEmpty());
        notes.reject();
    }

    // From the side bar: no "Save", nothing stored; closing keeps the
    // window's settings, and the default picture only while it is ticked.
    void sideBarDrawsOnlyAndKeepsSettings()
    {
        Practice program;
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("hand.bmp"));
        testing::writeTestFile(other, picture::writeBmp(outlined(), 8));
        const QString broken = testing::writeTestFile(dir.filePath(QStringLiteral("broken.bmp")), "BM not really");
        drivers.on(QStringLiteral("TPictureForm"), [&](QDialog& d) {
            auto& form = static_cast<TPictureForm&>(d);
            QVERIFY(!form.SaveButton->isVisible());
            QVERIFY(form.DefaultPicture->isChecked());
            // A file that is no picture changes nothing.
            dialogs.expectChooser(BoxKind::OpenFile, broken);
            dialogs.expect(BoxKind::Info, kxtest::TextMatch::any());
            form.LoadClick();
            QCOMPARE(form.CurrentPicture, defaultBodyPicture());
            QVERIFY(form.DefaultPicture->isChecked());
            dialogs.expectChooser(BoxKind::OpenFile, other);
            form.LoadClick();
            QCOMPARE(form.chart.picture().size(), QSize(100, 80));
            QVERIFY(!form.DefaultPicture->isChecked());
            form.reject();
        });
        const Command* command = mainform->command(QStringLiteral("PictureForm1Click"));
        QVERIFY(command && command->available());
        runCommand(*command, mainform->commandState());
        QVERIFY(program.storedPicture().isEmpty());
        const settings::UserSettings key;
        QVERIFY(!key.valueExists(QStringLiteral("MedPicture")));  // "Default picture?" was cleared
        QCOMPARE(key.readInt(QStringLiteral("PicformFontSize")), 12);
        QVERIFY(key.valueExists(QStringLiteral("PicformScrollBoxWidth")));

        // With the box ticked the picture loaded becomes the default; a
        // default that can no longer be read gives the program's own.
        drivers.on(QStringLiteral("TPictureForm"), [&](QDialog& d) {
            auto& form = static_cast<TPictureForm&>(d);
            dialogs.expectChooser(BoxKind::OpenFile, other);
            form.LoadClick();
            form.DefaultPicture->setChecked(true);
            form.reject();
        });
        runCommand(*command, mainform->commandState());
        QCOMPARE(key.readString(QStringLiteral("MedPicture")), other);
        TPictureForm again;
        QCOMPARE(again.chart.picture().size(), QSize(100, 80));
        QVERIFY(QFile::resize(other, 20));
        TPictureForm fallback;
        QCOMPARE(fallback.CurrentPicture, defaultBodyPicture());
        QCOMPARE(fallback.chart.picture().size(), QImage(defaultBodyPicture()).size());
    }

    // The printout: the practice's heading, the client's name and address,
    // the header typed, and the picture.
    void printout_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("nameLine");
        QTest::newRow("full name") << QStringLiteral("Mrs") << QStringLiteral("Ann") << QStringLiteral("Mrs A. Hale");
        QTest::newRow("no first name") << QStringLiteral("Mr") << QString() << QStringLiteral("Mr Hale");
        QTest::newRow("no title") << QString() << QStringLiteral("Ann") << QStringLiteral("A. Hale");
    }
    void printout()
    {
        QFETCH(QString, title);
        QFETCH(QString, first);
        QFETCH(QString, nameLine);
        Practice program;
        QVariantMap client{{QStringLiteral("TITLE"), title}, {QStringLiteral("FIRST"), first},
                           {QStringLiteral("SURNAME"), QStringLiteral("Hale")}, {QStringLiteral("ADD1"), QStringLiteral("4 Mill Lane")},
                           {QStringLiteral("POSTCODE"), QStringLiteral("AB1 2CD")}};
        if (first.isEmpty())
            client[QStringLiteral("FIRST")] = QVariant();
        TPicturePrint print(DataModule2->IBDatabase1, report::Row::fromMap(client), outlined(), QStringLiteral("Left knee, week 2"));
        const report::Document d = print.Prepare();
        const QStringList t = d.allTexts();
        QVERIFY(t.contains(QStringLiteral("Riverside Physiotherapy")));
        QVERIFY(t.contains(QStringLiteral("1 River Road")));
        QVERIFY(t.contains(QStringLiteral("Telephone: 01234 567890")));
        QVERIFY2(t.contains(nameLine), qPrintable(t.join(QLatin1Char('|'))));
        QVERIFY(t.indexOf(QStringLiteral("4 Mill Lane")) > t.indexOf(nameLine));
        QVERIFY(t.contains(QStringLiteral("Left knee, week 2")));
        QVERIFY(d.toText().contains(QStringLiteral("picture 100x80")));
    }
};

QTEST_MAIN(TestBodyChart)
#include "tst_bodychart.moc"
