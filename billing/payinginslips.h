#pragma once

// Paying in at the bank: a slip of client and group payments, a slip of
// other income, and the taking away of slips and banks. Each piece of work
// runs on the transaction it is given and leaves the commit (or the
// rollback, when it throws) to the caller, so that a slip is written
// together with the stamps of everything on it or not at all, and a slip or
// bank goes only together with the freeing of what was banked with it.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QList>

#include <functional>
#include <stdexcept>

namespace billing {

// Why a slip could not be made; what() is the text for the user.
class SlipRefused : public std::runtime_error {
public:
    explicit SlipRefused(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

class PayingIn {
public:
    explicit PayingIn(db::Transaction& transaction);

    // The points a slip's making passes, told to onStep as each is reached.
    enum class Step { NumberDrawn, PaymentsStamped, SlipInserted };
    std::function<void(Step)> onStep;

    // A new slip number from the generator NEWBANKSLIP.
    int drawSlipNumber();

    // A new slip of `bank` dated `date` with the payments on it: the number
    // drawn, each payment stamped with it and the slip row inserted; gives
    // the number. Throws SlipRefused when a payment is no longer waiting to
    // be paid in (another station banked it) or the bank is gone.
    int makePaymentSlip(int bank, const QDate& date, const QList<int>& payments);

    // Stamps the income lines that are on no slip yet with `slip`; lines on
    // a slip already are left as they are. Gives how many were stamped.
    int bankIncomeLines(int slip, const QList<int>& lines);
    // The slip row of other income, `slip` of `bank` dated `date`. Throws
    // SlipRefused when the bank is gone.
    void insertOtherIncomeSlip(int slip, int bank, const QDate& date);
    // Frees the income lines stamped with a slip number whose slip row was
    // never written (banking given up before it was finished).
    void abandonIncomeSlip(int slip);

    // Puts the slip on `bank`. Throws SlipRefused when the bank is gone.
    void tagSlip(int slip, int bank);

    // Deletes the slip, its payments and income lines freed to be paid in again.
    void deleteSlip(int slip);
    // Deletes the bank with its slips, freeing what was banked on them.
    void deleteBank(int bank);

private:
    void step(Step reached) const;
    // Locks the bank's row until the transaction ends, so that the bank
    // cannot go while a slip of it is written; SlipRefused when it is gone.
    void requireBank(int bank);
    void insertSlip(int slip, int bank, const QDate& date, bool otherIncome);
    db::Query& statement(db::Query& query, const QString& sql);

    db::Transaction& transaction_;
    db::Query number_;
    db::Query bank_;
    db::Query stamp_;
    db::Query insert_;
    db::Query work_;
};

}  // namespace billing
