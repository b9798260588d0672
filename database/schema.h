#pragma once

#include <QString>

// What the program must know of the practice database beyond its metadata.
namespace schema {

// True for a column the database computes: INVOICETOTAL, TREATCOUNT,
// AMOUNTPHYPAID, TOTAL2 and PAYMENTSMADE, in any table and any letter case.
// Such a column is never written, so routines that copy rows from one
// practice database into another leave it out.
bool isComputedColumn(const QString& column);

}  // namespace schema
