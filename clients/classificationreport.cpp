/*
 * Fills the detail band of an episode report with lines on the diagnosis, turning three coded
 * columns into words through answer.
 */
#include "clients/classificationreport.h"

namespace {

// Returns a function that outlives this call, so the column name is copied into it. zero and one
// are kept as bare pointers and must stay valid as long as that function is used; the string
// literals passed below do.
std::function<QString(const report::Row&)> answer(const char* column, const char* zero, const char* one)
{
    const QString name = QLatin1String(column);
    return [name, zero, one](const report::Row& row) {
        return classificationText(row.value(name), QLatin1String(zero), QLatin1String(one));
    };
}

}  // namespace

TfrmClassification::TfrmClassification(db::Connection& connection)
    : CaseReport(connection, QStringLiteral("Classification Report"))
{
    addLines(QuickRep1.detail(),
             {{"Diagnosis Code:", textColumn("DIAGCODE")},
              {"Time Present:", [](const report::Row& row) { return joinedNames(row, {"TIMEPRES", "TPUNIT"}); }},
              {"Injury  Cause:", textColumn("CAUSE")},
              {"Body  Area", textColumn("BODYSITE")},
              {"Pain scale at 1st", textColumn("ADMITPAIN")},
              {"Acute/Chronic", answer("CHRONIC", "Acute", "Chronic")},
              {"1st/Recurrent", answer("RECURRENT", "First", "Recurrent")},
              {"Spontaneous/Traumatic", answer("TRAUMA", "Spontaneous", "Traumatic")},
              {"Pre-existing conditions", textColumn("PREEXIST"), true}});
}
