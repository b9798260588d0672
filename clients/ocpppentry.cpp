/*
 * Turns a filled-in OcpppEntry into the two shapes the program needs: a map of column values for
 * the OCPPP table, or an ordered list of labels and texts for paper. StoredRow() is strict: it
 * parses the typed text and returns either the whole row or the first problem with the field it
 * belongs to. PrintedValues() is lenient and shows what was typed. Both draw on the same small
 * functions for ticked boxes and codes, and neither changes the entry or touches the database.
 */
#include "clients/ocpppentry.h"

#include "platform/money.h"
#include "platform/ui/dates.h"
#include "platform/ui/textlimit.h"

#include <cmath>

// The order is fixed: the form makes its check boxes from these captions, and ReferenceSource()
// has its own longer texts in the same order. Moving one here without the other would store the
// wrong source.
const std::array<const char*, 7> OcpppEntry::ReferenceBoxes = {
    "GP", "Patient Rec.", "Advertising", "Self", "Yellow Pages", "Other", "Consultant"};
// These captions are also the words that ModalityWords() prints and stores, so a change of
// spelling shows up in new rows.
const std::array<const char*, 8> OcpppEntry::ModalityBoxes = {
    "Assessment", "Manipulation", "Mobilisation", "Exercise", "Electrotherapy", "Massage", "Hydrotherapy", "Advice"};
// insurer() repeats this order with its own texts, so the two lists must be changed together.
const std::array<const char*, 6> OcpppEntry::InsurerBoxes = {"BUPA", "PPP", "NPS", "WPA", "OTHER", "NONE"};

namespace ocppp {

namespace {

const QString Unavailable = QStringLiteral("Unavailable");

// The text of the last box ticked, "Unavailable" when none is.
template <size_t N>
QString lastTicked(const std::array<bool, N>& ticked, const std::array<QString, N>& texts)
{
    // A later tick overwrites an earlier one: with "GP" (index 0) and "Self" (index 3) both
    // ticked, the result is "Self". The form allows several ticks, but the column takes one text.
    QString chosen = Unavailable;
    for (size_t i = 0; i < N; ++i)
        if (ticked[i])
            chosen = texts[i];
    return chosen;
}

// The second text is the only one that differs between storing and printing, so the caller
// supplies it.
QString insurer(const OcpppEntry& entry, const QString& pppText)
{
    return lastTicked(entry.insurer, std::array<QString, 6>{QStringLiteral("BUPA"), pppText, QStringLiteral("NPS"),
                                                            QStringLiteral("WPA"), QStringLiteral("OTHER"),
                                                            QStringLiteral("NONE")});
}

QString tooLong(const QString& what, int width)
{
    return QStringLiteral("%1 may be at most %2 characters long").arg(what).arg(width);
}

// Accepts " 12 " as 12. Empty text, "12.5", "-1" and a number too large for an int all give
// nothing, so the caller can tell a bad entry from a real 0.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // "inf" reads as a number, yet no column can keep it.
    return ok && std::isfinite(value) && value >= 0 ? std::optional<double>(value) : std::nullopt;
}

// Builds the row column by column; the first problem ends it.
class RowBuilder {
public:
    void set(const char* column, const QVariant& value) { row_.insert(QLatin1String(column), value); }
    // A text column of `width` characters.
    void text(const char* column, const QString& value, int width, const QString& what, OcpppField field)
    {
        // A value that is too long is still put in the map, which does no harm because result()
        // then returns the problem instead of the map.
        if (ui::characterCount(value) > width)
            fail(tooLong(what, width), field);
        set(column, value);
    }
    void fail(const QString& message, OcpppField field)
    {
        // Later problems are dropped. StoredRow() keeps running its checks after a failure, so
        // without this test the user would be told about the last mistake rather than the first.
        if (!problem_)
            problem_ = OcpppProblem{message, field};
    }
    bool failed() const { return problem_.has_value(); }
    std::variant<QVariantMap, OcpppProblem> result() const
    {
        if (problem_)
            return *problem_;
        return row_;
    }

private:
    QVariantMap row_;
    std::optional<OcpppProblem> problem_;
};

// An invalid date becomes a null value, so the column is left empty.
QVariant date(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }

}  // namespace

// Gives the long form for storing and printing: the box captioned "Patient Rec." becomes "Patient
// Recommendation".
QString ReferenceSource(const OcpppEntry& entry)
{
    return lastTicked(entry.reference,
                      std::array<QString, 7>{QStringLiteral("GP"), QStringLiteral("Patient Recommendation"),
                                             QStringLiteral("Advertising"), QStringLiteral("Self"),
                                             QStringLiteral("Yellow Pages"), QStringLiteral("Other"),
                                             QStringLiteral("Consultant")});
}

// Each word is followed by a space, so two ticks give "Assessment Massage " with a space at the
// end. No ticks give an empty text, which TreatmentModality() relies on.
QString ModalityWords(const OcpppEntry& entry)
{
    QString words;
    for (size_t i = 0; i < entry.modality.size(); ++i)
        if (entry.modality[i])
            words += QLatin1String(OcpppEntry::ModalityBoxes[i]) + QLatin1Char(' ');
    return words;
}

// Ticked boxes win: the free text is used only when no box is ticked. It is joined into one line,
// so "heat\nice\n" splits into "heat", "ice" and an empty piece, and becomes "heat ice ".
QString TreatmentModality(const OcpppEntry& entry)
{
    const QString words = ModalityWords(entry);
    if (!words.isEmpty())
        return words;
    QStringList lines = entry.otherModality.split(QLatin1Char('\n'));
    // split() returns at least one piece even for empty text, so last() has something to read.
    if (lines.last().isEmpty())
        lines.removeLast();  // no line after a last line break
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1Char(' ');
    return text;
}

// Cut to five characters: the named insurers fit whole, while "Unavailable" is stored as "Unava".
QString StoredInsurer(const OcpppEntry& entry) { return insurer(entry, QStringLiteral("NPP")).left(5); }

QString PrintedInsurer(const OcpppEntry& entry) { return insurer(entry, QStringLiteral("PPP")); }

// Has three outcomes: a valid date, an invalid QDate for an empty field, which is allowed, and no
// value for text that cannot be read. Callers must test the optional itself to tell the last two
// apart. The workstation's format is tried first, then day/month/year, so "5/3/1999" can still be
// read as 5 March where the first format does not take it.
std::optional<QDate> ParseDate(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return QDate();
    QDate parsed = QDate::fromString(typed, ui::shortDateFormat());
    if (!parsed.isValid())
        parsed = QDate::fromString(typed, QStringLiteral("d/M/yyyy"));
    return parsed.isValid() ? std::optional<QDate>(parsed) : std::nullopt;
}

// Gives 12.5 as "12.50". Null is tested separately because converting it may simply yield 0, which
// would look like a real code. StoredRow() compares with the word "Unknown", so the two must
// change together.
QString CodeText(const QVariant& code)
{
    bool ok = false;
    const double value = code.toDouble(&ok);
    return code.isNull() || !ok ? QStringLiteral("Unknown") : QString::number(value, 'f', 2);
}

std::variant<QVariantMap, OcpppProblem> StoredRow(const OcpppEntry& entry, const QString& initials)
{
    RowBuilder row;
    row.set("REFERENCE", ReferenceSource(entry));
    row.set("PATDOB", date(entry.client.dateOfBirth));
    row.set("FIRST", entry.firstOrRecurrent);
    row.text("TIMEPRESNT", entry.timePresent, 60, QStringLiteral("Length Of Time Present"), OcpppField::TimePresent);
    row.text("PREEXIST", entry.preExisting, 60, QStringLiteral("Pre-existing Conditions"), OcpppField::PreExisting);
    row.set("PAINFIRST", entry.painFirst);
    row.text("FUNCOUTCOM", entry.functionalOutcome, 60, QStringLiteral("Agreed Functional outcome"),
             OcpppField::FunctionalOutcome);
    // All eight words with their spaces come to 89 characters, so only the free text can exceed
    // 254. That is why the problem points at the modality field, which the form maps to its free
    // text box.
    row.text("TREATMODAL", TreatmentModality(entry), 254, QStringLiteral("Treatment Modality"), OcpppField::Modality);

    // An unreadable date is treated as invalid from here on, so the comparison with the last date
    // below skips it and does not add a second complaint.
    const QDate first = ParseDate(entry.firstDate).value_or(QDate());
    if (!ParseDate(entry.firstDate))
        row.fail(QStringLiteral("First treatment date is incorrect"), OcpppField::FirstDate);
    row.set("DATEFIRST", date(first));
    const std::optional<int> treatments = wholeNumber(entry.treatments);
    if (!treatments)
        row.fail(QStringLiteral("Number of treatments is incorrect"), OcpppField::Treatments);
    row.set("NUMOFTREAT", treatments.value_or(0));

    // Only the first character is stored, as a digit: a caption "3 Improved" gives 3, and "12
    // Other" would give 1. Captions therefore have to start with a single-digit code.
    if (!entry.outcomeIndicator)
        row.fail(QStringLiteral("There is no O/I code to choose: add one in the Outcome Measurements Editor"),
                 OcpppField::OutcomeIndicator);
    else if (entry.outcomeIndicator->isEmpty() || !entry.outcomeIndicator->front().isDigit())
        row.fail(QStringLiteral("The O/I code must begin with a number"), OcpppField::OutcomeIndicator);
    else
        row.set("OUTICODE", entry.outcomeIndicator->front().digitValue());
    // The status is stored as the first character of its caption and, unlike the outcome
    // indicator, may be a letter.
    if (!entry.dischargeStatus)
        row.fail(QStringLiteral("There is no D/S code to choose: add one in the Outcome Measurements Editor"),
                 OcpppField::DischargeStatus);
    else
        row.set("DISCODE", entry.dischargeStatus->left(1));

    row.set("PAINDISCH", entry.painDischarge);
    row.text("CHRONIC", entry.acuteChronic, 60, QStringLiteral("Acute/Chronic (time)"), OcpppField::AcuteChronic);
    row.text("AREA", entry.area, 60, QStringLiteral("Area of Treatment"), OcpppField::Area);
    row.text("DIAGNOSIS", entry.clinicalDiagnosis, 60, QStringLiteral("Clinical Diagnosis"),
             OcpppField::ClinicalDiagnosis);
    const std::optional<int> session = wholeNumber(entry.averageSession);
    if (!session)
        row.fail(QStringLiteral("Average session time is incorrect"), OcpppField::AverageSession);
    row.set("AVSESSTIME", session.value_or(0));
    row.set("INSUREDBY", StoredInsurer(entry));
    row.text("PHYINITIAL", initials, 10, QStringLiteral("The practitioner's initials"), OcpppField::Initials);
    row.set("DATECREATE", date(entry.formDate));
    row.set("ACCNUMBER", entry.client.account);
    row.set("SENT", QStringLiteral("0"));

    const QDate last = ParseDate(entry.lastDate).value_or(QDate());
    if (!ParseDate(entry.lastDate))
        row.fail(QStringLiteral("Last treatment date is incorrect"), OcpppField::LastDate);
    else if (last.isValid() && first.isValid() && last < first)
        row.fail(QStringLiteral("Last treatment date is before the first treatment date"), OcpppField::LastDate);
    row.set("DATELAST", date(last));
    // An unset code means the list was empty, while a null one means nothing was selected; each
    // gets its own message.
    const QVariant code = entry.diagCode.value_or(QVariant());
    if (!entry.diagCode)
        row.fail(QStringLiteral("There is no Diag Code to choose: add one in the OCPPP Codes editor"),
                 OcpppField::DiagCode);
    else if (CodeText(code) == QLatin1String("Unknown"))
        row.fail(QStringLiteral("Treatment code is incorrect"), OcpppField::DiagCode);
    row.set("DIAGCODE", code.toDouble());
    // Zero is accepted as a cost; a negative or unreadable amount is refused.
    const std::optional<Money> cost = Money::parse(entry.cost);
    if (!cost || cost->isNegative())
        row.fail(QStringLiteral("Treatment cost is incorrect"), OcpppField::Cost);
    row.set("TREATCOST", cost ? cost->toVariant() : QVariant());
    const std::optional<double> timeTaken = number(entry.timeTaken);
    if (!timeTaken)
        row.fail(QStringLiteral("Time taken is incorrect"), OcpppField::TimeTaken);
    row.set("TIMETAKEN", timeTaken.value_or(0));
    return row.result();
}

// Lists label and value pairs in the order they are to be printed. Nothing is refused here, so an
// unfinished form can still be printed: missing choices come out empty, and a missing code as
// "Unknown".
QList<std::pair<QString, QString>> PrintedValues(const OcpppEntry& entry, bool withCost)
{
    const OcpppClient& client = entry.client;
    QList<std::pair<QString, QString>> values = {
        {QStringLiteral("Patient Name:"),
         QStringLiteral("%1 %2  Account: %3").arg(client.first, client.surname).arg(client.account)},
        {QStringLiteral("DOB:"), ui::formatDate(client.dateOfBirth)},
        {QStringLiteral("Date:"), ui::formatDate(entry.formDate)},
        {QStringLiteral("Clinical Diagnosis:"), entry.clinicalDiagnosis},
        {QStringLiteral("Reference Source:"), ReferenceSource(entry)},
        {QStringLiteral("First Episode/Recurrent"), entry.firstOrRecurrent},
        {QStringLiteral("Diag Code:"), CodeText(entry.diagCode.value_or(QVariant()))},
        {QStringLiteral("Acute/Chronic (time)"), entry.acuteChronic},
        {QStringLiteral("Length Of Time Present:"), entry.timePresent},
        {QStringLiteral("Pre-exisiting Conditions:"), entry.preExisting},
        {QStringLiteral("Pain Scale at First Treatment:"), QString::number(entry.painFirst)},
        {QStringLiteral("Pain Scale at Discharge:"), QString::number(entry.painDischarge)},
        {QStringLiteral("Agreed Functional outcome:"), entry.functionalOutcome},
        {QStringLiteral("Treatment Modality:"), ModalityWords(entry)},
        {QStringLiteral("Other:"), QLatin1Char('\n') + entry.otherModality},
        {QStringLiteral("Area of Treatment:"), entry.area},
        {QStringLiteral("Date of First Treatment:"), entry.firstDate},
        {QStringLiteral("Date of Last Treatment:"), entry.lastDate},
        {QStringLiteral("Number of Treatments:"), entry.treatments},
        {QStringLiteral("O/I Code:"), entry.outcomeIndicator.value_or(QString())},
        {QStringLiteral("D/S Code:"), entry.dischargeStatus.value_or(QString())},
    };
    // An amount that can be read is printed in Money's own format, and anything else exactly as
    // typed. It is added at this point so that the cost falls between the discharge status and the
    // times.
    if (withCost) {
        const std::optional<Money> cost = Money::parse(entry.cost);
        values.append({QStringLiteral("Total Cost Of Treatment:"), cost ? cost->toString() : entry.cost});
    }
    values.append({QStringLiteral("Time taken - Assessment:"), entry.timeTaken});
    values.append({QStringLiteral("Average Treatment Session:"), entry.averageSession});
    values.append({QStringLiteral("Insured By:"), PrintedInsurer(entry)});
    return values;
}

}  // namespace ocppp
