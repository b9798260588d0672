#pragma once

#include <QString>
#include <QStringList>

namespace db {

// SQL text with named parameters (":NAME") turned into positional markers.
struct ParsedSql {
    QString sql;          // the text with each ":NAME" replaced by "?"
    QStringList names;    // the name of each marker in order (upper case); a name may repeat
};

// Finds ":NAME" markers outside string literals, quoted identifiers and
// comments. A lone "?" stays a positional marker with an empty name.
ParsedSql parseNamedParams(const QString& sql);

// The statements of a script: cut at each ";" outside string literals,
// quoted identifiers and comments, the ";" left out. A line break outside a
// literal becomes a blank (a "from" ending one line and "config" starting the
// next stay two words); a "--" comment is dropped up to its line break; a
// statement of nothing but blanks and comments is passed over.
QStringList splitStatements(const QString& script);

// The query with its rows ordered by `orderBy` (what follows ORDER BY, e.g.
// "3 collate UNICODE_CI desc, 1"): in place of its own ORDER BY, or before a
// closing ROWS, FOR UPDATE or WITH LOCK, or at its end.
QString withOrderBy(const QString& sql, const QString& orderBy);

}  // namespace db
