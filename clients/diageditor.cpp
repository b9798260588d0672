/*
 * Describes the diagnosis table once, as data, and hands that description to the general register
 * editor, which it extends by one button.
 */
#include "clients/diageditor.h"

#include <QPushButton>

const RegisterDescription& DiagnosisDictionary()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every editor. DIAGNUM is the key but is not among the written or shown columns.
    static const RegisterDescription description{
        .windowClass = "TDiagnosisEditor",
        .caption = "Kestrix Diagnoses Editor",
        .table = "DIAGNOSI",
        .statement = "select * from DIAGNOSI",
        .key = "DIAGNUM",
        .written = {"DIAGNOSIS", "CODE"},
        .columns = {{"CODE", "Code", 80}, {"DIAGNOSIS", "Diagnosis", 600}},
    };
    return description;
}

TDiagnosisEditor::TDiagnosisEditor(QWidget* parent) : TRegisterEditor(DiagnosisDictionary(), parent)
{
    ExitButton = new QPushButton(QStringLiteral("Exit"));
    ExitButton->setAutoDefault(false);  // Enter in a cell does not close the editor
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::accept);
    addButton(ExitButton);
}
