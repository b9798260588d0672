#pragma once

// The shortfall letter the payment windows offer after a part payment.

#include "platform/money.h"

#include <QString>

class QWidget;

namespace letters {

struct ShortfallLetter {
    Money invoiceAmount;
    Money amountPaid;  // paid now
    Money shortfall;   // still owed once this payment is counted, with any paid before it
    // A client invoice names the client; a group or contract invoice its payer.
    bool groupOrContract = false;
    QString title, first, surname;  // the client
    QString name;                   // the group or contract
    QString add1, add2, add3, add4, postCode;
};

// Shows the letter ("shortpat.rtf" for a client, "shortgrp.rtf" for a group
// or contract) merged with the three amounts, each as "%8.2f", and the
// addressee, in a modal letters window.
void ShowShortfallLetter(const ShortfallLetter& letter, QWidget* parent = nullptr);

}  // namespace letters
