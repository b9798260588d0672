#pragma once

// The outcome measurement of one client episode as the form holds it, and
// the rules that make of it the stored OCPPP row and the printed forms'
// values.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>
#include <utility>
#include <variant>

// The client measured, as the printed forms need it.
struct OcpppClient {
    int account = 0;
    QString first;
    QString surname;
    QDate dateOfBirth;    // null when not known
    QStringList address;  // the address lines that are set, post code last
    QVariant gp;          // the GP's DOCNUMBER (null: none)
};

struct OcpppEntry {
    // The boxes of each group, in the order the form shows them.
    static const std::array<const char*, 7> ReferenceBoxes;
    static const std::array<const char*, 8> ModalityBoxes;
    static const std::array<const char*, 6> InsurerBoxes;

    OcpppClient client;
    QDate formDate;
    std::array<bool, 7> reference{};
    QString clinicalDiagnosis;
    QString firstOrRecurrent = QStringLiteral("First");
    QString acuteChronic;
    QString timePresent;
    QString preExisting;
    // The chosen outcome code (null when it cannot be read); none while the
    // list has nothing to choose.
    std::optional<QVariant> diagCode;
    int painFirst = 0;
    int painDischarge = 0;
    QString functionalOutcome;
    std::array<bool, 8> modality{};
    QString otherModality;  // "Other please spec.", one entry a line
    QString area;
    QString firstDate;  // as typed; empty: none
    QString lastDate;
    QString treatments;
    // The captions chosen; none while the list has nothing to choose.
    std::optional<QString> outcomeIndicator;
    std::optional<QString> dischargeStatus;
    std::array<bool, 6> insurer{};
    QString cost;
    QString timeTaken = QStringLiteral("30");
    QString averageSession = QStringLiteral("30");
};

// Where a check sends the user back to.
enum class OcpppField {
    TimePresent, PreExisting, FunctionalOutcome, Modality, FirstDate, Treatments, OutcomeIndicator,
    DischargeStatus, AcuteChronic, Area, ClinicalDiagnosis, AverageSession, Initials, LastDate, DiagCode,
    Cost, TimeTaken
};

struct OcpppProblem {
    QString message;
    OcpppField field;
};

namespace ocppp {

// "Unavailable" when no box is ticked, else the last box ticked.
QString ReferenceSource(const OcpppEntry& entry);
// The words of the modality boxes ticked, each followed by a blank.
QString ModalityWords(const OcpppEntry& entry);
// What is stored: the box words, or without any the memo's lines, each
// followed by a blank.
QString TreatmentModality(const OcpppEntry& entry);
// "Unavailable" when no box is ticked, else the last box ticked; stored
// cut to 5 characters, with the box "PPP" kept as "NPP" as the rows of the
// practice always have it.
QString StoredInsurer(const OcpppEntry& entry);
// As printed: the box's own caption.
QString PrintedInsurer(const OcpppEntry& entry);
// A date as typed into the form ("01/01/1999"): a null date for an empty
// text, none for a text that is no date.
std::optional<QDate> ParseDate(const QString& text);
// The outcome code shown with two decimals, "Unknown" when none.
QString CodeText(const QVariant& code);

// The OCPPP row's values by column, checked field by field in the row's
// order: the first problem found instead.
std::variant<QVariantMap, OcpppProblem> StoredRow(const OcpppEntry& entry, const QString& initials);

// The captions and values both printed forms show, in order; the total cost
// only on the practice copy.
QList<std::pair<QString, QString>> PrintedValues(const OcpppEntry& entry, bool withCost);

}  // namespace ocppp
