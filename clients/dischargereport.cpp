/*
 * Lays out the end of an episode as label and value lines, mostly columns of the case row that the
 * base report supplies. The number of appointments comes from a second query on the base's
 * transaction, opened together with the base's own.
 */
#include "clients/dischargereport.h"

Tfrmdischargereport::Tfrmdischargereport(db::Connection& connection)
    : CaseReport(connection, QStringLiteral("Discharge Report")), treatcount(connection, &IBTransaction1)
{
    treatcount.setSQL(QStringLiteral("select count(*) from pattreat where accnumber = :account and episode = :case"));
    addLines(QuickRep1.detail(),
             {{"Date last appoinment:", dateColumn("DISDATE")},
              {"Pain scale at discharge", textColumn("DISPAIN")},
              {"Outcome", {}},
              {"Patient", textColumn("PATRESULT")},
              {"Practitioner:", textColumn("CONRESULT")},
              {"Number of appointments",
               [this](const report::Row&) {
                   // A count without grouping gives one row even when nothing matches, so an
                   // episode without treatments prints 0. "Error" appears when the count is not
                   // open or has no current row.
                   return treatcount.isOpen() && treatcount.currentRow() >= 0 ? treatcount.fieldAt(0).asString()
                                                                              : QStringLiteral("Error");
               }},
              {"Discharge status", textColumn("DISSTATUS")},
              {"Review/Recall date", dateColumn("REVIEWDATE")}});
}

void Tfrmdischargereport::openQueries()
{
    CaseReport::openQueries();
    reopen(treatcount);
}
