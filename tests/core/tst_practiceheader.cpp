// The practice's heading on documents: the address block's forms, the
// practice name's look and the headed-paper shift.

#include "core/practiceheader.h"
#include "platform/report/elements.h"
#include "platform/report/pagesetup.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a heading from a plain field-to-value map, so a test lists just the columns it is about
// and needs no database.
PracticeHeader header(const QVariantMap& values)
{
    return PracticeHeader(report::Row::fromMap(values));
}

// PRACADD2 and EMAIL are null here, so the lines expected by addressForms() also pin that a null
// field adds no line of its own.
const QVariantMap practice{{"PRACADD1", "1 Mill Lane"}, {"PRACADD2", QVariant()}, {"PRACPCODE", "BA1 1AA"},
                           {"TEL1", "100200"}, {"TEL2", "100201"}, {"EMAIL", QVariant()}};

}  // namespace

class tst_PracticeHeader : public QObject {
    Q_OBJECT

private slots:
    void addressForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("lines");
        // The three rows share one practice and differ in how they treat the numbers: Invoice
        // labels TEL2 as a fax, Telephone leaves TEL2 out, and Plain prints both numbers without a
        // label.
        QTest::newRow("invoice") << int(PracticeHeader::Address::Invoice)
                                 << QStringList{"1 Mill Lane", "BA1 1AA", "Tel: 100200", "Fax: 100201"};
        QTest::newRow("telephone") << int(PracticeHeader::Address::Telephone)
                                   << QStringList{"1 Mill Lane", "BA1 1AA", "Telephone: 100200"};
        QTest::newRow("plain") << int(PracticeHeader::Address::Plain)
                               << QStringList{"1 Mill Lane", "BA1 1AA", "100200", "100201"};
    }
    void addressForms()
    {
        QFETCH(int, form);
        QFETCH(QStringList, lines);
        // The form travels through the data table as an int, which needs no metatype registration,
        // and is cast back to the enum here.
        QCOMPARE(header(practice).addressLines(PracticeHeader::Address(form)), lines);
    }

    // A blank line of the address prints no empty line.
    void blankAddressLinesLeftOut()
    {
        QVariantMap blank = practice;
        // The shared row has nulls in these two fields. Here one holds two spaces and the other an
        // empty string, and the result must still equal the "plain" row of addressForms_data().
        blank.insert("PRACADD2", "  ");
        blank.insert("EMAIL", "");
        QCOMPARE(header(blank).addressLines(PracticeHeader::Address::Plain),
                 (QStringList{"1 Mill Lane", "BA1 1AA", "100200", "100201"}));
    }

    void nameLook_data()
    {
        QTest::addColumn<QVariant>("position");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("ruled");
        // A null position means left, although the element arrives centred. That sets it apart
        // from an unknown word, which leaves the alignment alone.
        QTest::newRow("no position: left") << QVariant() << "1" << int(Qt::AlignLeft) << true;
        QTest::newRow("centre") << QVariant("Centre") << "0" << int(Qt::AlignHCenter) << false;
        QTest::newRow("right") << QVariant("Right") << "1" << int(Qt::AlignRight) << true;
        // The expected centring is the element's own, set in nameLook() before the call. A change
        // to that starting value has to be made here too.
        QTest::newRow("anything else: as designed") << QVariant("Middle") << "1" << int(Qt::AlignHCenter) << true;
    }
    void nameLook()
    {
        QFETCH(QVariant, position);
        QFETCH(QString, rule);
        QFETCH(int, alignment);
        QFETCH(bool, ruled);
        report::TextElement name(QRectF(0, 0, 100, 10), u"Riverside"_s);
        name.alignment = Qt::AlignHCenter;
        // The starting font differs from the row in family and size, so Times at 20 points can
        // come from styleName() alone.
        name.font = QFont(u"Arial"_s, 16);
        header({{"INVOICEPOS", position}, {"INVOICELIN", rule}, {"INVOICEFON", "Times"}, {"INVOICESIZ", 20}})
            .styleName(name, true);
        // The alignment is masked to its horizontal part and the frame is tested for its bottom
        // bit, so other flags in either value do not matter.
        QCOMPARE(int(name.alignment & Qt::AlignHorizontal_Mask), alignment);
        QCOMPARE(bool(name.frame & report::FrameBottom), ruled);
        QCOMPARE(name.font.family(), u"Times"_s);
        QCOMPARE(name.font.pointSize(), 20);
    }

    void headedPaperShiftAndMargins()
    {
        // With INVHEADERP at "1" there is no shift, even though EDITSIZE asks for 40.
        QCOMPARE(header({{"INVHEADERP", "1"}, {"EDITSIZE", 40}}).headedPaperShift(), 0.0);
        // 40 mm is 151.18 pixels at 96 dpi: 151 cut down, 151 rounded; 4 mm is 15.12: 15.
        QCOMPARE(header({{"INVHEADERP", "0"}, {"EDITSIZE", 40}}).headedPaperShift(0, true), 151 * 25.4 / 96);
        QCOMPARE(header({{"INVHEADERP", "0"}, {"EDITSIZE", 4}}).headedPaperShift(), 15 * 25.4 / 96);
        // The last argument names the column that holds the switch; this row has no INVHEADERP at
        // all. -10 mm is -37.8 pixels, and rounding gives -38 where cutting down towards zero
        // would give -37.
        QCOMPARE(header({{"INVHEADERG", "0"}, {"EDITSIZE", -10}}).headedPaperShift(0, false, u"INVHEADERG"_s),
                 -38 * 25.4 / 96);
        report::PageSetup page;
        header({{"TOPMARGIN", 30.0}, {"BOTTOMMARGIN", QVariant()}}).applyMargins(page);
        // The order is left, top, right, bottom. The top takes 30 from the row, while the null
        // bottom margin ends at 12.7, the same as the sides that the row does not mention.
        QCOMPARE(page.margins, QMarginsF(12.7, 30, 12.7, 12.7));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included
// below; without it the program does not link.
QTEST_MAIN(tst_PracticeHeader)
#include "tst_practiceheader.moc"
