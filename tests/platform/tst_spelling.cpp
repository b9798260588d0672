// Spelling: the words of a text, the rule for words as they are typed, the
// user's word list, the spelling check and its dialog.

#include "platform/spelling/spellcheck.h"
#include "platform/spelling/speller.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;

namespace {

// A path without a suffix; Hunspell dictionaries come as an .aff and a .dic file of that name. The
// tests that use it need the British dictionary installed there.
const QString SystemDictionary = QStringLiteral("/usr/share/hunspell/en_GB");

// wordsOf() gives positions, not texts. Cutting the words out of the original also proves that
// start and length are right.
QStringList wordTexts(const QString& text)
{
    QStringList words;
    for (const spelling::WordSpan& span : spelling::wordsOf(text))
        words << text.mid(span.start, span.length);
    return words;
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Tests that do not care about the user's word list pass a path that does not exist, which the
// speller treats as an empty list. Message boxes are answered by ScriptedDialogs, which has to be
// set up before the call that shows them.
class TestSpelling : public QObject {
    Q_OBJECT

private slots:
    void wordsOfAText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "Dear Mr Smith," << QStringList{"Dear", "Mr", "Smith"};
        // The brackets belong to the word, while the full stop after the last one does not.
        QTest::newRow("placeholder is one word") << "Dear [PatTitle] [PatSurname]." << QStringList{"Dear", "[PatTitle]", "[PatSurname]"};
        // An apostrophe counts only between letters: "it's" keeps it, "clients'" loses the one at
        // its end and "'notes'" both.
        QTest::newRow("apostrophes inside stay") << "it's the clients' 'notes'" << QStringList{"it's", "the", "clients", "notes"};
        QTest::newRow("typographic apostrophe") << QString::fromUtf8("don’t") << QStringList{QString::fromUtf8("don’t")};
        // Hyphens and colons separate words, digits do not: "10:30" gives "10" and "30", but "2nd"
        // stays whole.
        QTest::newRow("digits and hyphens") << "2nd well-known 10:30" << QStringList{"2nd", "well", "known", "10", "30"};
        QTest::newRow("accents") << QString::fromUtf8("café naïve") << QStringList{QString::fromUtf8("café"), QString::fromUtf8("naïve")};
    }
    void wordsOfAText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(wordTexts(text), words);
    }

    void wordsAsTyped_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("dictionary word") << "appointment" << true;
        QTest::newRow("british spelling") << "colour" << true;
        QTest::newRow("misspelt") << "recieve" << false;
        // Words in capitals are not waved through as abbreviations.
        QTest::newRow("capitals are checked") << "APPOINTMNET" << false;
        QTest::newRow("capitals of a word") << "APPOINTMENT" << true;
        QTest::newRow("one character") << "x" << true;
        QTest::newRow("placeholder") << "[PatFirst]" << true;
        // The opening bracket is enough to let a word pass, so a placeholder still being typed is
        // not marked as a fault.
        QTest::newRow("broken placeholder") << "[PatFrist" << true;
        QTest::newRow("user list") << "Kestrix" << true;
    }
    void wordsAsTyped()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        QTemporaryDir dir;
        QFile list(dir.filePath(QStringLiteral("USERDCT.TXT")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("Kestrix\r\nPhysioworks\r\n");
        // Closing flushes the buffered lines to disk; the speller made next would otherwise find
        // an empty file.
        list.close();
        spelling::Speller speller(SystemDictionary, list.fileName());
        // Checked first because a speller without a dictionary accepts misspelt words too, and the
        // rows that expect true would then pass without testing anything.
        QVERIFY2(speller.isValid(), qPrintable(speller.error()));
        QCOMPARE(speller.isCorrect(word), correct);
    }

    void suggestions()
    {
        spelling::Speller speller(SystemDictionary, QStringLiteral("/nonexistent/USERDCT.TXT"));
        const QStringList found = speller.suggestions(QStringLiteral("recieve"));
        QVERIFY2(found.contains(QStringLiteral("receive")), qPrintable(found.join(u',')));
        // The second argument is an upper limit, and fewer suggestions are fine.
        QVERIFY(speller.suggestions(QStringLiteral("teh"), 3).size() <= 3);
    }

    void userListGrowsOnDisk()
    {
        QTemporaryDir dir;
        // The file does not exist yet, so adding the first word has to create it.
        const QString path = dir.filePath(QStringLiteral("USERDCT.TXT"));
        {
            spelling::Speller speller(SystemDictionary, path);
            QVERIFY(!speller.isCorrect(QStringLiteral("Zorblax")));
            ScriptedDialogs dialogs;
            // The boxes in the order they must come: refused, accepted, then a plain notice
            // because the word is already in the list.
            dialogs.expectQuestion(QStringLiteral("Add \"Zorblax\" to dictionary?"), Answer::No)
                .expectQuestion(QStringLiteral("Add \"Zorblax\" to dictionary?"), Answer::Yes)
                .expect(BoxKind::Info, QStringLiteral("The word \"Zorblax\" has already been added"));
            QVERIFY(!spelling::confirmAddToUserList(speller, QStringLiteral("Zorblax")));
            QVERIFY(!speller.isCorrect(QStringLiteral("Zorblax")));
            QVERIFY(spelling::confirmAddToUserList(speller, QStringLiteral("Zorblax")));
            QVERIFY(speller.isCorrect(QStringLiteral("Zorblax")));
            // A word already in the list counts as success, without a question and without a
            // second line in the file.
            QVERIFY(spelling::confirmAddToUserList(speller, QStringLiteral("Zorblax")));
        }
        QCOMPARE(readFile(path), QStringLiteral("Zorblax\r\n"));
        // A second speller knows the word only from the file, which shows that the list lasts
        // beyond the object that added to it.
        spelling::Speller again(SystemDictionary, path);
        QVERIFY(again.isCorrect(QStringLiteral("Zorblax")));
    }

    void unwritableUserListIsReported()
    {
        // The list's folder is a file: nothing can be written there.
        QTemporaryDir dir;
        // A path beneath an ordinary file cannot be created by any user. Withdrawn write
        // permission would not stop a test that runs as root.
        QFile blocker(dir.filePath(QStringLiteral("folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        spelling::Speller speller(SystemDictionary, blocker.fileName() + QStringLiteral("/USERDCT.TXT"));
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(QStringLiteral("Add \"Zorblax\" to dictionary?"), Answer::Yes)
            .expect(BoxKind::Warning, kxtest::TextMatch::startsWith(QStringLiteral("The word could not be added")));
        QVERIFY(!spelling::confirmAddToUserList(speller, QStringLiteral("Zorblax")));
        // The word must not be accepted in memory either when it could not be saved, or it would
        // pass now and be marked again at the next start.
        QVERIFY(!speller.isCorrect(QStringLiteral("Zorblax")));
    }

    void checkFindsAndChangesWords()
    {
        spelling::Speller speller(SystemDictionary, QStringLiteral("/nonexistent/USERDCT.TXT"));
        QTextDocument text(QStringLiteral("Dear Mr Smiht, we recieve 2nd [PatFirst] forms.\nWe recieve them and teh rest."));
        spelling::SpellCheck check(&text, speller);
        // next() returns the faulty word as a selection in the document, and the change that
        // follows replaces just that word. The order is therefore next(), a decision, then next()
        // again.
        QCOMPARE(check.next().selectedText(), QStringLiteral("Smiht"));
        check.change(QStringLiteral("Smith"));
        QCOMPARE(check.next().selectedText(), QStringLiteral("recieve"));
        check.changeAll(QStringLiteral("receive"));
        // "2nd" and the placeholder pass; the second "recieve" is changed on the way.
        QCOMPARE(check.next().selectedText(), QStringLiteral("teh"));
        // Leaves the text as it is and tells the speller, not just this check, to accept the word.
        check.ignoreAll();
        // A null cursor marks the end of the text.
        QVERIFY(check.next().isNull());
        QCOMPARE(text.toPlainText(), QStringLiteral("Dear Mr Smith, we receive 2nd [PatFirst] forms.\nWe receive them and teh rest."));
        QVERIFY(speller.isCorrect(QStringLiteral("teh")));  // ignored for the session
    }

    void dialogRunsToTheEnd()
    {
        spelling::Speller speller(SystemDictionary, QStringLiteral("/nonexistent/USERDCT.TXT"));
        QTextEdit editor;
        editor.setPlainText(QStringLiteral("The recieve and the apointment."));
        kxtest::ModalDrivers drivers;
        QStringList offered;
        // checkSpelling() does not return while its dialog is open, so the clicks have to come
        // from a handler registered beforehand under the dialog's class name, the class it is cast
        // to below.
        drivers.on(QStringLiteral("spelling::SpellDialog"), [&](QDialog& dialog) {
            auto& spell = static_cast<spelling::SpellDialog&>(dialog);
            offered << spell.NotFound->text();
            // ChangeTo is left untouched, so this applies the word the dialog has put there
            // itself. The click also moves on, and NotFound shows the next fault straight after
            // it.
            spell.ChangeClick();  // the first suggestion
            offered << spell.NotFound->text();
            spell.ChangeTo->setText(QStringLiteral("appointment"));
            spell.ChangeClick();
        });
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, QStringLiteral("The spelling check is complete."));
        spelling::checkSpelling(&editor, speller);
        QCOMPARE(offered, QStringList({"recieve", "apointment"}));
        QCOMPARE(editor.toPlainText(), QStringLiteral("The receive and the appointment."));

        // A text without faults only says so.
        ScriptedDialogs clean;
        clean.expect(BoxKind::Info, QStringLiteral("The spelling check is complete."));
        spelling::checkSpelling(&editor, speller);
    }

    void missingDictionaryIsReported()
    {
        spelling::Speller speller(QStringLiteral("/nonexistent/ENGLISH"), QStringLiteral("/nonexistent/USERDCT.TXT"));
        QVERIFY(!speller.isValid());
        // Without a dictionary nothing can be judged, so a misspelt word passes instead of every
        // word being marked.
        QVERIFY(speller.isCorrect(QStringLiteral("recieve")));
        QTextEdit editor;
        ScriptedDialogs dialogs;
        // One warning takes the place of the check; no message about a completed check is
        // expected.
        dialogs.expect(BoxKind::Warning, kxtest::TextMatch::startsWith(QStringLiteral("The dictionary")));
        spelling::checkSpelling(&editor, speller);
    }

    void misspeltWordsAreUnderlined()
    {
        spelling::Speller speller(SystemDictionary, QStringLiteral("/nonexistent/USERDCT.TXT"));
        QTextDocument text(QStringLiteral("Dear [PatFirst], your apointment"));
        spelling::Highlighter highlighter(&text, speller);
        // A new highlighter puts off its first pass until the event loop runs. No loop runs here,
        // so the pass is forced.
        highlighter.rehighlight();
        QStringList underlined;
        const QTextBlock block = text.begin();
        // A highlighter lays its formats over the block's layout and leaves the document's own
        // character formats alone, so the underlines can be found only here.
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                underlined << block.text().mid(range.start, range.length);
        }
        QCOMPARE(underlined, QStringList{"apointment"});
    }
};

// Unlike the settings tests these show widgets and dialogs, which need a full QApplication.
QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
