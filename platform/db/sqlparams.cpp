/*
 * Scans SQL text from left to right without parsing it, so that markers, semicolons and clause
 * words inside quoted runs and comments are not mistaken for real ones. The three public functions
 * share the same two skipping helpers, which append what they pass over to an output string and
 * return the index where scanning goes on. Two of the functions build new text as they scan, while
 * withOrderBy first collects the words outside brackets and then cuts the original text at their
 * positions. Nothing is kept between calls, and unfinished quotes or comments run to the end of
 * the text instead of failing.
 */
#include "platform/db/sqlparams.h"

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Copies a quoted run ('...' or "...", doubled quotes inside) and returns the index after it.
int skipQuoted(const QString& s, int i, QString& out)
{
    // The caller must be standing on the opening quote: that character decides which quote ends
    // the run, so a " inside '...' is plain text.
    const QChar quote = s[i];
    out += s[i++];
    while (i < s.size()) {
        out += s[i];
        if (s[i] == quote) {
            // In 'it''s' the quote after "it" is followed by another, so both are copied and the
            // run goes on to the last quote.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += s[i + 1];
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// Copies through the end of the terminator; when there is none, the rest of the text is taken and
// the returned index is its size, which ends the caller's loop.
int skipUntil(const QString& s, int i, const QString& end, QString& out)
{
    const int found = s.indexOf(end, i);
    const int stop = found < 0 ? int(s.size()) : found + int(end.size());
    out += s.mid(i, stop - i);
    return stop;
}

// The start index refers to the scanned text, so a caller can cut that same string at a word.
struct Word {
    QString text;  // upper case
    int start;
};

// The words of the statement outside brackets, literals and comments.
std::vector<Word> topLevelWords(const QString& s)
{
    std::vector<Word> words;
    int depth = 0;
    QString ignored;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(s, i, ignored);
        } else if (c == QLatin1Char('-') && s.mid(i, 2) == QLatin1String("--")) {
            i = skipUntil(s, i, QStringLiteral("\n"), ignored);
        } else if (c == QLatin1Char('/') && s.mid(i, 2) == QLatin1String("/*")) {
            i = skipUntil(s, i, QStringLiteral("*/"), ignored);
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else if (isNameStart(c) && (i == 0 || !isNameChar(s[i - 1]))) {
            // A name cannot start in the middle of another run of name characters: the "e" in 1e5
            // follows a digit and is passed over.
            int end = i;
            while (end < s.size() && isNameChar(s[end]))
                ++end;
            // Words in brackets are still consumed whole but not recorded, which keeps the ORDER
            // BY of a subquery, or the FROM in extract(year from d), out of the result.
            if (depth == 0)
                words.push_back({s.mid(i, end - i).toUpper(), i});
            i = end;
        } else {
            ++i;
        }
    }
    return words;
}

}  // namespace

QString withOrderBy(const QString& sql, const QString& orderBy)
{
    // Closing semicolons go first, since a clause appended after one would fall outside the
    // statement.
    QString text = sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.left(text.size() - 1).trimmed();
    const std::vector<Word> words = topLevelWords(text);
    // Clauses after the last FROM at this level belong to the outer query.
    size_t from = 0;
    // In a union the last FROM wins, so the search below starts in the final select. With no FROM
    // at all it starts at the first word.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].text == QLatin1String("FROM"))
            from = i;
    }
    // Both positions start as "not there": -1 for the ordering, and the end of the text for the
    // tail.
    int orderStart = -1;
    int tailStart = int(text.size());
    for (size_t i = from; i < words.size(); ++i) {
        const QString next = i + 1 < words.size() ? words[i + 1].text : QString();
        if (words[i].text == QLatin1String("ORDER") && next == QLatin1String("BY")) {
            // The loop goes on after an ORDER BY, because a ROWS, FOR UPDATE or WITH LOCK may
            // follow it and has to be kept.
            orderStart = words[i].start;
        } else if (words[i].text == QLatin1String("ROWS") ||
                   (words[i].text == QLatin1String("FOR") && next == QLatin1String("UPDATE")) ||
                   (words[i].text == QLatin1String("WITH") && next == QLatin1String("LOCK"))) {
            tailStart = words[i].start;
            break;
        }
    }
    // With "2 desc", "select a from t order by a rows 10" is cut before its "order by", and the
    // tail from "rows" is put back: "select a from t order by 2 desc rows 10".
    const int cut = orderStart >= 0 ? orderStart : tailStart;
    QString ordered = text.left(cut).trimmed() + QStringLiteral(" order by ") + orderBy;
    if (tailStart < text.size())
        ordered += QLatin1Char(' ') + text.mid(tailStart);
    return ordered;
}

// Each marker adds one entry to the names, so the list index is the parameter's position: "a = :id
// or b = :ID" gives "a = ? or b = ?" with the names ID and ID.
ParsedSql parseNamedParams(const QString& sql)
{
    ParsedSql parsed;
    const QString& s = sql;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(s, i, parsed.sql);
        } else if (c == QLatin1Char('-') && s.mid(i, 2) == QLatin1String("--")) {
            i = skipUntil(s, i, QStringLiteral("\n"), parsed.sql);
        } else if (c == QLatin1Char('/') && s.mid(i, 2) == QLatin1String("/*")) {
            i = skipUntil(s, i, QStringLiteral("*/"), parsed.sql);
        } else if (c == QLatin1Char(':') && i + 1 < s.size() && isNameStart(s[i + 1])) {
            int end = i + 1;
            while (end < s.size() && isNameChar(s[end]))
                ++end;
            parsed.names << s.mid(i + 1, end - i - 1).toUpper();
            parsed.sql += QLatin1Char('?');
            i = end;
        } else if (c == QLatin1Char('?')) {
            // The empty name holds the place of this marker; without it the names after it would
            // shift by one position.
            parsed.names << QString();
            parsed.sql += c;
            ++i;
        } else {
            parsed.sql += c;
            ++i;
        }
    }
    return parsed;
}

QStringList splitStatements(const QString& script)
{
    QStringList statements;
    QString statement;
    bool hasText = false;  // more than blanks and comments
    // The text is cleared even when it is passed over, so a comment standing alone before a ";"
    // does not leak into the next statement.
    const auto endStatement = [&] {
        if (hasText)
            statements << statement.trimmed();
        statement.clear();
        hasText = false;
    };
    const QString& s = script;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(s, i, statement);
            hasText = true;
        } else if (c == QLatin1Char('-') && s.mid(i, 2) == QLatin1String("--")) {
            // Dropped up to its line break, which then becomes a blank.
            while (i < s.size() && s[i] != QLatin1Char('\r') && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && s.mid(i, 2) == QLatin1String("/*")) {
            // A block comment is copied into the statement but does not count as text.
            i = skipUntil(s, i, QStringLiteral("*/"), statement);
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            statement += QLatin1Char(' ');
            // A carriage return and line feed together make one blank, not two.
            i += (c == QLatin1Char('\r') && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n')) ? 2 : 1;
        } else if (c == QLatin1Char(';')) {
            endStatement();
            ++i;
        } else {
            statement += c;
            hasText = hasText || !c.isSpace();
            ++i;
        }
    }
    // The last statement may lack its ";".
    endStatement();
    return statements;
}

}  // namespace db
