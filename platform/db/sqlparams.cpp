#include "platform/db/sqlparams.h"

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Copies a quoted run ('...' or "...", doubled quotes inside) and returns the index after it.
int skipQuoted(const QString& s, int i, QString& out)
{
    const QChar quote = s[i];
    out += s[i++];
    while (i < s.size()) {
        out += s[i];
        if (s[i] == quote) {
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

int skipUntil(const QString& s, int i, const QString& end, QString& out)
{
    const int found = s.indexOf(end, i);
    const int stop = found < 0 ? int(s.size()) : found + int(end.size());
    out += s.mid(i, stop - i);
    return stop;
}

}  // namespace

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

}  // namespace db
