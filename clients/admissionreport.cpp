/*
 * Fills the detail band of an episode report with captioned lines, each taking its text from the
 * row through a small function.
 */
#include "clients/admissionreport.h"

Tfrmadmissionreport::Tfrmadmissionreport(db::Connection& connection) : CaseReport(connection, QStringLiteral("Admission Report"))
{
    // The practitioner is built from three columns, so it needs a function of its own.
    addLines(QuickRep1.detail(),
             {{"Episode:", textColumn("EPISODE")},
              {"Case reference:", textColumn("CASEREF")},
              {"Referral:", textColumn("REFSOURCE")},
              {"Referred by:", textColumn("REFER_REF")},
              {"Referral Date:", dateColumn("REFDATE")},
              {"Practitioner:", [](const report::Row& row) { return joinedNames(row, {"PHYFIRST", "PHYSURNAME", "QUALIFICAT"}); }},
              {"Date of 1st appointment:", dateColumn("ADMDATE")},
              {"Reason:", textColumn("REASON"), true},
              {"Diagnosis:", textColumn("DIAGNOSIS"), true}});
}
