#pragma once

// The practitioner payments screen's data: the practitioners one at a time,
// the current practitioner's dues (one row per PRACPAYMENTS row) with the
// share the practitioner earns of each, and the runs that mark highlighted
// dues paid to the practitioner or not.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QVariantList>

namespace accounts {

class PractitionerPaymentsData {
public:
    explicit PractitionerPaymentsData(db::Connection& connection);
    PractitionerPaymentsData(const PractitionerPaymentsData&) = delete;
    PractitionerPaymentsData& operator=(const PractitionerPaymentsData&) = delete;

    // Browsing and the edits of the practitioner and of the dues.
    db::Transaction IBTransaction1;
    // The pay and unpay runs.
    db::Transaction IBTransaction2;
    db::Query getphysios;
    db::Query gettreatments;
    db::Query updatepracpayments;
    db::Query Pracpaymentsoff;

    // Opens (or reads again) the practitioners, on the current one when
    // there was one; that practitioner's dues follow.
    void open();
    // Reads the current practitioner's dues again (the practitioner moved or
    // one of the practitioner's values changed); an error is shown.
    void showDues();

    // Posts the practitioner's details and commits; the practitioner stays
    // current. An error is shown and answers false.
    bool saveDetails();

    // Marks the dues of `keys` (PRACPAYMENT) paid to the practitioner today,
    // or not paid, last first. Edits not yet committed are committed first,
    // since the run's transaction would otherwise meet them row by row; when
    // that fails, nothing is run. A due that cannot be marked (its treatment
    // not fully paid, another station changing it) is said so and the others
    // are still marked and committed. A due already paid keeps the day it
    // was paid. Answers whether the run ran.
    bool markPaid(const QVariantList& keys, bool paid);

    // The current practitioner's number and rate (PERCENTAGE, null for none).
    int practitioner() const;

    // The statement of the dues: one row per PRACPAYMENTS row, the payment
    // method taken from the latest payment of the treatment's invoice.
    static QString duesSql();

private:
    bool commitEdits();
    void reopenPractitioners();

    QVariant rate_;  // the rate the dues' shares were worked out at
    bool opening_ = false;
};

}  // namespace accounts
