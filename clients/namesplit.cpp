/*
 * Splits a typed name by taking recognised words off both ends and sharing out what is left. The
 * greeting goes first, then the suffix, and only the remaining words are capitalised, so title and
 * suffix keep their listed spelling. A blank text gives four empty parts.
 */
#include "clients/namesplit.h"

#include <QRegularExpression>

const QStringList& NameGreetings()
{
    // The comparison ignores case but not the full stop, so "mr." and "mr" need an entry each.
    static const QStringList greetings = {
        QStringLiteral("Mr."),   QStringLiteral("Ms."),      QStringLiteral("Miss."),  QStringLiteral("Mrs."),
        QStringLiteral("Dr"),    QStringLiteral("Fr"),       QStringLiteral("Mr"),     QStringLiteral("Ms"),
        QStringLiteral("Miss"),  QStringLiteral("Mrs"),      QStringLiteral("Dr."),    QStringLiteral("Fr."),
        QStringLiteral("Capt."), QStringLiteral("Lt."),      QStringLiteral("Gen."),   QStringLiteral("President"),
        QStringLiteral("Sister"), QStringLiteral("Father"),  QStringLiteral("Brother"), QStringLiteral("Master"),
        QStringLiteral("Master.")};
    return greetings;
}

const QStringList& NameSuffixes()
{
    static const QStringList suffixes = {
        QStringLiteral("PC."), QStringLiteral("P.C."), QStringLiteral("CFA"), QStringLiteral("Esq"),
        QStringLiteral("CFO"), QStringLiteral("CEO"),  QStringLiteral("CPA"), QStringLiteral("MBA"),
        QStringLiteral("Phd"), QStringLiteral("MD"),   QStringLiteral("DC"),  QStringLiteral("Sr."),
        QStringLiteral("Jr."), QStringLiteral("II"),   QStringLiteral("III")};
    return suffixes;
}

namespace {

// The listed spelling of `word`, compared without regard to case; empty when not listed.
QString listed(const QStringList& list, const QString& word)
{
    for (const QString& entry : list) {
        if (entry.compare(word, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

// Raises letters but lowers none: "o'neil-smith" becomes "O'Neil-Smith", and "McKAY" stays as it
// is.
QString capitalised(QString word)
{
    for (qsizetype i = 0; i < word.size(); ++i) {
        const bool startsPart = i == 0 || word[i - 1] == QLatin1Char('-') || word[i - 1] == QLatin1Char('\'');
        if (startsPart)
            word[i] = word[i].toUpper();
    }
    return word;
}

}  // namespace

SplitName splitName(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList words = text.split(blanks, Qt::SkipEmptyParts);
    SplitName name;
    if (!words.isEmpty()) {
        const QString greeting = listed(NameGreetings(), words.first());
        if (!greeting.isEmpty()) {
            name.title = greeting;
            words.removeFirst();
        }
    }
    QString suffix;
    // One word must be left for the surname, so "MD" alone, or after a greeting, is a surname and
    // not a suffix.
    if (words.size() > 1) {
        suffix = listed(NameSuffixes(), words.last());
        if (!suffix.isEmpty())
            words.removeLast();
    }
    for (QString& word : words)
        word = capitalised(word);
    // The surname is taken before the first name, so a single word lands there. "jane ann smith"
    // leaves "Smith", then "Jane", then "Ann" as the middle name.
    if (!words.isEmpty())
        name.surname = words.takeLast();
    if (!words.isEmpty())
        name.first = words.takeFirst();
    name.middle = words.join(QLatin1Char(' '));
    // A suffix is found only when another word remains, so the surname is already filled here:
    // "smith phd" gives "Smith Phd".
    if (!suffix.isEmpty())
        name.surname += QLatin1Char(' ') + suffix;
    return name;
}
