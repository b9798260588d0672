#pragma once

// The letter merge: the bracketed placeholders of a template replaced, in a
// fixed order, by the client's, practice's, GP's, health company's, group's,
// payment's, practitioner's and consultant's values.

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QTextDocument;

namespace rtf {
class Document;
}

namespace letters {

// The practice's lines of CONFIG.
struct PracticeDetails {
    QString name, add1, add2, add3, add4, postCode, subLine;
};

// A consultant's row of CONS.
struct ConsultantDetails {
    QString practice, title, first, surname, add1, add2, add3, add4, postCode;
};

class LetterMerge {
public:
    // The 56 placeholders, in the order they are replaced.
    static const QStringList& placeholders();

    // The values the opener sets: the client, GP, health company, group and
    // amount placeholders ("[PatFirst]" .. "[Shortfall]"); an unset one is
    // replaced by nothing.
    void set(const QString& placeholder, const QString& value) { values_[placeholder] = value; }
    QString value(const QString& placeholder) const { return values_.value(placeholder); }

    // What the database gives: each left unset keeps its placeholders as
    // typed (CONFIG unreadable, no practitioner, no such consultant).
    std::optional<PracticeDetails> practice;
    std::optional<QString> practitionerName;
    std::optional<ConsultantDetails> consultant;
    QDate today = QDate::currentDate();

    // Replaces the placeholders in the body, header and footer. Each is
    // found from the text's start, replaced by its value in the placeholder's
    // own format, and looked for again after the value, so a value is never
    // searched for the placeholder it replaced nor for earlier ones: a
    // client's address holding "[PracticeName]" stays as typed.
    void apply(rtf::Document& document) const;
    void apply(QTextDocument& text) const;

private:
    // The value of each placeholder this merge replaces.
    QList<std::pair<QString, QString>> replacements() const;

    QMap<QString, QString> values_;
};

// Replaces every occurrence of `placeholder` (any letter case) in `text`,
// continuing after each inserted value. Answers how many were replaced.
int replaceAll(QTextDocument& text, const QString& placeholder, const QString& value);

}  // namespace letters
