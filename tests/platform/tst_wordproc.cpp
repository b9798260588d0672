// The word-processor control: files it cannot read or write, its dialogs
// and what it inserts.

#include "platform/rtf/rtf.h"
#include "platform/rtf/textprops.h"
#include "platform/wordproc/dialogs.h"
#include "platform/wordproc/editor.h"

#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>
#include <QtTest>

// The tests drive the editor through its public calls and read the results from its documents. The
// dialogs are never shown: their fields are set directly and the outcome is taken from the object.
class TestWordProc : public QObject {
    Q_OBJECT

private slots:
    void badFilesLeaveTheText()
    {
        QTemporaryDir dir;
        wordproc::Editor editor;
        // Typing marks the document as modified. That flag, the text and the empty file name must
        // all come through the failed load and save below.
        editor.textEdit()->insertPlainText(QStringLiteral("Kept"));
        QString error;
        QVERIFY(!editor.load(dir.filePath(QStringLiteral("missing.rtf")), &error));
        QVERIFY(!editor.save(dir.filePath(QStringLiteral("no/such/folder/a.rtf")), &error));
        QCOMPARE(editor.document().body()->toPlainText(), QStringLiteral("Kept"));
        QVERIFY(editor.fileName().isEmpty());
        QVERIFY(editor.isModified());
        // A file that is no picture is refused as one.
        QFile text(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        QVERIFY(!editor.insertPicture(text.fileName(), &error));
        QVERIFY(error.startsWith(QStringLiteral("No matching object found for")));
    }

    void loadedFileShowsUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The smallest file with both parts: a header group and one body paragraph. The closing
        // \par ends the paragraph and must not add an empty one after it.
        file.write("{\\rtf1{\\header Head\\par}Body text\\par}");
        file.close();
        wordproc::Editor editor;
        // The header is on show before the file is loaded, so load() has to refresh the visible
        // part as well as the body.
        editor.showPart(wordproc::Editor::Part::Header);
        QVERIFY(editor.load(path));
        QVERIFY(!editor.isModified());
        QCOMPARE(editor.fileName(), path);
        QCOMPARE(editor.textEdit()->toPlainText(), QStringLiteral("Head"));
        editor.showPart(wordproc::Editor::Part::Body);
        QCOMPARE(editor.textEdit()->toPlainText(), QStringLiteral("Body text"));
        editor.textEdit()->insertPlainText(QStringLiteral("x"));
        QVERIFY(editor.isModified());
    }

    void picturesAndTables()
    {
        QTemporaryDir dir;
        QImage image(2000, 100, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(dir.filePath(QStringLiteral("wide.png"))));
        wordproc::Editor editor;
        QVERIFY(editor.insertPicture(dir.filePath(QStringLiteral("wide.png"))));
        editor.insertTable(3, 4);
        QTextCursor cursor(editor.document().body());
        const QTextImageFormat picture = cursor.block().begin().fragment().charFormat().toImageFormat();
        // The picture remembers its kind as the RTF name for PNG data.
        QCOMPARE(picture.property(rtf::PictureKind).toString(), QStringLiteral("pngblip"));
        // A picture wider than the text is shown at the text's width.
        QCOMPARE(qRound(picture.width()), qRound(editor.document().textWidth()));
        // The picture fills the first block, so the next one lies in the first cell of the table.
        cursor.movePosition(QTextCursor::NextBlock);
        QTextTable* table = cursor.currentTable();
        QVERIFY(table);
        QCOMPARE(table->columns(), 4);
        // One width for each column.
        QCOMPARE(table->format().columnWidthConstraints().size(), 4);
    }

    void pageLayoutDialog()
    {
        rtf::PageSetup page;
        wordproc::PageLayoutDialog dialog(page);
        QCOMPARE(dialog.Paper->currentText(), QStringLiteral("A4"));
        dialog.Paper->setCurrentText(QStringLiteral("A5"));
        dialog.Orientation->setCurrentIndex(1);
        dialog.MarginLeft->setValue(2.0);
        const rtf::PageSetup chosen = dialog.page();
        // A5 is 148 by 210 mm, and the page is measured in twips, 1440 to the inch: 210 / 25.4 *
        // 1440 is 11906 rounded, and 148 mm gives 8391. Turned sideways, the longer side becomes
        // the width.
        QCOMPARE(chosen.paperWidth, 11906);  // A5 turned
        QCOMPARE(chosen.paperHeight, 8391);
        QVERIFY(chosen.landscape);
        // 2 cm in twips: 2 / 2.54 * 1440 = 1133.9, rounded to 1134.
        QCOMPARE(chosen.marginLeft, 1134);
    }

    void paragraphAndTabs()
    {
        QTextBlockFormat format;
        format.setAlignment(Qt::AlignRight);
        // The format counts in pixels at 96 to the inch, about 37.8 to the centimetre, while the
        // dialog shows centimetres.
        format.setLeftMargin(96 / 2.54);  // 1 cm
        wordproc::ParagraphDialog paragraph(format);
        QCOMPARE(paragraph.Alignment->currentText(), QStringLiteral("Right"));
        QCOMPARE(paragraph.LeftIndent->value(), 1.0);
        paragraph.LineSpacing->setCurrentIndex(2);
        paragraph.Alignment->setCurrentIndex(3);
        const QTextBlockFormat changed = paragraph.format();
        QCOMPARE(changed.alignment(), Qt::AlignJustify);
        QCOMPARE(changed.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        // The third choice is double spacing, stored as a percentage of the line's height.
        QCOMPARE(changed.lineHeight(), 200.0);

        wordproc::TabStopsDialog tabs({});
        tabs.Position->setValue(5);
        tabs.Kind->setCurrentIndex(1);
        tabs.addStop();
        tabs.Position->setValue(2);
        tabs.Kind->setCurrentIndex(0);
        tabs.addStop();
        tabs.Position->setValue(5);  // the same place: replaced
        tabs.Kind->setCurrentIndex(3);
        tabs.addStop();
        QCOMPARE(tabs.tabs().size(), 2);
        // The stops are sorted by position and not by entry: the one at 2 comes first although 5
        // was entered before it. Setting 5 again changed its kind and added no third stop.
        QCOMPARE(tabs.tabs()[0].type, QTextOption::LeftTab);
        QCOMPARE(tabs.tabs()[1].type, QTextOption::DelimiterTab);
    }
};

QTEST_MAIN(TestWordProc)
#include "tst_wordproc.moc"
