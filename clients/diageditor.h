#pragma once

#include "clients/registers.h"

class QPushButton;

// The practice's diagnosis dictionary, which the diagnoses window offers.
const RegisterDescription& DiagnosisDictionary();

// "Kestrix Diagnoses Editor": a grid of the dictionary's codes and
// diagnoses with "Exit".
class TDiagnosisEditor : public TRegisterEditor {
    Q_OBJECT
public:
    explicit TDiagnosisEditor(QWidget* parent = nullptr);
    QPushButton* ExitButton = nullptr;
};
