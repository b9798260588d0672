#pragma once

#include "clients/registers.h"

// The outcome options: the captions offered as outcomes and discharge
// statuses by the episode wizard, the case notes and the outcome
// measurement form.
const RegisterDescription& OutcomeOptionList();

// "Outcome Options Editor": a grid of the options with their three flags
// shown and chosen as "Yes" or "No". A new option posted with a flag left
// unset stores "0" for it.
class TOutcomeEditor : public TRegisterEditor {
    Q_OBJECT
public:
    explicit TOutcomeEditor(QWidget* parent = nullptr);
};
