#pragma once

#include <QString>
#include <QStringList>

// A client's name typed in one line ("mrs jane ann smith"), split into the
// parts the client record keeps.
struct SplitName {
    QString title;
    QString first;
    QString middle;
    QString surname;
};

// Greetings recognised as a title when they lead the name, and suffixes
// recognised when they end it; both are kept, spelled as listed here.
const QStringList& NameGreetings();
const QStringList& NameSuffixes();

// Splits a typed name: blanks collapse, each word gets a capital initial
// (also after a hyphen or an apostrophe; other letters stay as typed); a
// leading greeting is the title, a trailing suffix stays with the surname;
// of the words between, a single one is the surname, otherwise the first is
// the first name, the last the surname and any between the middle name.
SplitName splitName(const QString& text);
