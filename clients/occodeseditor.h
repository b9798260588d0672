#pragma once

#include "clients/registers.h"

#include <QVariant>

// The outcome codes offered by the outcome measurement form's "Diag Code:"
// and the diagnoses window.
const RegisterDescription& OutcomeCodeList();

// Whether `code` can be an outcome code: a number from 0 to 99999.99 with at
// most two decimals, so that it keeps its value wherever it goes (the
// diagnosis stores it as text of at most 8 characters).
bool IsOutcomeCode(const QVariant& code);

// "OCPPP Codes": a grid of the codes and their descriptions. A code that
// cannot be one is refused with a message and left for the user to mend.
class Tocpppcodeeditor : public TRegisterEditor {
    Q_OBJECT
public:
    explicit Tocpppcodeeditor(QWidget* parent = nullptr);
};
