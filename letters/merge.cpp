/*
 * Fills a letter by searching its text for bracketed placeholders and putting values in their
 * place. The document form of apply() runs the text form over body, header and footer. That one
 * takes ordered pairs from replacements() and passes those whose placeholder occurs in the text to
 * replaceAll(), which marks what it inserts. clearMarks() runs last, because the marks have to
 * hold through the whole sequence of placeholders.
 */
#include "letters/merge.h"

#include "platform/rtf/document.h"

#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace letters {

namespace {

// Text put in by the merge carries this mark until the merge ends, so that no
// later placeholder is looked for inside it.
constexpr int MergedMark = QTextFormat::UserProperty + 40;

// Looks at the runs of equal format between start and end, end itself excluded. A run that only
// borders the range does not count: one at 5 with length 3 ends at 8, so it does not overlap a
// match at 8 to 18.
bool overlapsMerged(const QTextDocument& text, int start, int end)
{
    for (QTextBlock block = text.findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() >= end || fragment.position() + fragment.length() <= start)
                continue;
            if (fragment.charFormat().hasProperty(MergedMark))
                return true;
        }
    }
    return false;
}

// The marked runs are collected before any is changed, because a change of format can join or
// split the fragments being walked. It moves no characters, so the collected positions stay right.
void clearMarks(QTextDocument& text)
{
    QList<std::pair<int, int>> marked;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().hasProperty(MergedMark))
                marked.append({it.fragment().position(), it.fragment().length()});
        }
    }
    for (const auto& [position, length] : marked) {
        QTextCursor cursor(&text);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextCharFormat format = cursor.charFormat();
        format.clearProperty(MergedMark);
        // Set whole, not merged: merging a format can add or change a property but cannot take one
        // away.
        cursor.setCharFormat(format);
    }
}

QString shortDate(const QDate& date)
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

}  // namespace

// replacements() picks values by their index here, so a new or moved entry needs its ranges
// changed too: 0 to 6 practice, 7 date, 8 to 45 the opener's values, 46 practitioner, 47 to 55
// consultant.
const QStringList& LetterMerge::placeholders()
{
    static const QStringList list = {
        "[PracticeName]", "[PracticeAdd1]", "[PracticeAdd2]", "[PracticeAdd3]", "[PracticeAdd4]",
        "[PracticePostCode]", "[PracticeSubLine]", "[TheDate]", "[PatTitle]", "[PatIDCode]", "[PatFirst]",
        "[PatSurname]", "[PatAdd1]", "[PatAdd2]", "[PatAdd3]", "[PatAdd4]", "[PatPostCode]", "[PatDOB]",
        "[PatRegDate]", "[PatRefNumber]", "[PatDiag]", "[GPTitle]", "[GPFirst]", "[GPSurname]", "[GPPractice]",
        "[GPAdd1]", "[GPAdd2]", "[GPAdd3]", "[GPAdd4]", "[GPPostCode]", "[HealthName]", "[HealthAdd1]",
        "[HealthAdd2]", "[HealthAdd3]", "[HealthAdd4]", "[HealthPostCode]", "[HealthNumber]", "[GroupName]",
        "[GroupAdd1]", "[GroupAdd2]", "[GroupAdd3]", "[GroupAdd4]", "[GroupPostCode]", "[InvAmount]",
        "[PayAmount]", "[Shortfall]", "[PractitionerName]", "[ConPractice]", "[ConTitle]", "[ConFirst]",
        "[ConSurname]", "[ConAdd1]", "[ConAdd2]", "[ConAdd3]", "[ConAdd4]", "[ConPostCode]",
    };
    return list;
}

QList<std::pair<QString, QString>> LetterMerge::replacements() const
{
    const QStringList& all = placeholders();
    QList<std::pair<QString, QString>> result;
    if (practice) {
        const QStringList values = {practice->name, practice->add1, practice->add2, practice->add3,
                                    practice->add4, practice->postCode, practice->subLine};
        for (int i = 0; i < 7; ++i)
            result.append({all[i], values[i]});
    }
    result.append({all[7], shortDate(today)});
    // A placeholder with no value set gets an empty string and so vanishes from the letter.
    // [PatDiag] is emptied whatever was set for it.
    for (int i = 8; i < 46; ++i)
        result.append({all[i], all[i] == QLatin1String("[PatDiag]") ? QString() : values_.value(all[i])});
    if (practitionerName)
        result.append({all[46], *practitionerName});
    if (consultant) {
        const QStringList values = {consultant->practice, consultant->title, consultant->first, consultant->surname,
                                    consultant->add1, consultant->add2, consultant->add3, consultant->add4,
                                    consultant->postCode};
        for (int i = 0; i < 9; ++i)
            result.append({all[47 + i], values[i]});
    }
    return result;
}

int replaceAll(QTextDocument& text, const QString& placeholder, const QString& value)
{
    int count = 0;
    QTextCursor found = text.find(placeholder, 0);
    while (!found.isNull()) {
        const int start = found.selectionStart();
        const int end = found.selectionEnd();
        if (overlapsMerged(text, start, end)) {
            found = text.find(placeholder, end);
            continue;
        }
        // The value takes the placeholder's own format.
        QTextCursor first(&text);
        // charFormat() describes the character before the cursor, so one past the start gives the
        // format of the opening bracket.
        first.setPosition(start + 1);
        QTextCharFormat format = first.charFormat();
        format.setProperty(MergedMark, true);
        // Replaces the selected placeholder, an empty value just deleting it, and leaves the
        // cursor after the new text. For a match at 10 to 20 and the value "Ann", the search goes
        // on from 13.
        found.insertText(value, format);
        ++count;
        found = text.find(placeholder, found.position());
    }
    return count;
}

void LetterMerge::apply(QTextDocument& text) const
{
    // Most placeholders are not in a given letter: a look at its plain text
    // spares a search through the document for each of them. The text is
    // read again after a replacement, which can bring the text on either
    // side of a placeholder together.
    QString plain = text.toPlainText();
    for (const auto& [placeholder, value] : replacements()) {
        // For example, "[Pat[PatTitle]First]" with an empty title becomes "[PatFirst]", which the
        // fresh plain text then shows to the later [PatFirst] pass.
        if (plain.contains(placeholder, Qt::CaseInsensitive) && replaceAll(text, placeholder, value) > 0)
            plain = text.toPlainText();
    }
    clearMarks(text);
}

void LetterMerge::apply(rtf::Document& document) const
{
    for (QTextDocument* text : {document.body(), document.header(), document.footer()})
        apply(*text);
}

}  // namespace letters
