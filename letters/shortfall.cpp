/*
 * Opens a letters window on a shortfall template, with the amounts and the addressee handed over
 * as merge values. Everything is set before ui::execModal(), because the window merges its
 * template when it is first shown.
 */
#include "letters/shortfall.h"

#include "letters/wp1.h"
#include "platform/ui/modal.h"

namespace letters {

void ShowShortfallLetter(const ShortfallLetter& letter, QWidget* parent)
{
    TWPForm window(parent);
    window.Values.set(QStringLiteral("[InvAmount]"), letter.invoiceAmount.toFixed(8));
    window.Values.set(QStringLiteral("[PayAmount]"), letter.amountPaid.toFixed(8));
    window.Values.set(QStringLiteral("[Shortfall]"), letter.shortfall.toFixed(8));
    // The client and group placeholders differ only in this prefix for address and postcode:
    // "[Group" and "Add%1]" with 1 give "[GroupAdd1]", "[Pat" gives "[PatAdd1]".
    const QString prefix = letter.groupOrContract ? QStringLiteral("[Group") : QStringLiteral("[Pat");
    if (letter.groupOrContract) {
        window.TemplateFile = QStringLiteral("shortgrp.rtf");
        window.Values.set(QStringLiteral("[GroupName]"), letter.name);
    } else {
        window.TemplateFile = QStringLiteral("shortpat.rtf");
        window.Values.set(QStringLiteral("[PatTitle]"), letter.title);
        window.Values.set(QStringLiteral("[PatFirst]"), letter.first);
        window.Values.set(QStringLiteral("[PatSurname]"), letter.surname);
    }
    const QString lines[] = {letter.add1, letter.add2, letter.add3, letter.add4};
    for (int i = 0; i < 4; ++i)
        window.Values.set(prefix + QStringLiteral("Add%1]").arg(i + 1), lines[i]);
    window.Values.set(prefix + QStringLiteral("PostCode]"), letter.postCode);
    ui::execModal(window);
}

}  // namespace letters
