#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

// "New Treatment": adds a line to the practice's standard tariff through
// INSERT_TREATMENT on the shared transaction. A failed save is shown and
// rolled back; the dialog stays open for another try.
class TAddTreatment : public QDialog {
    Q_OBJECT

public:
    explicit TAddTreatment(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;        // "Treatment: "
    QDoubleSpinBox* Charge = nullptr;  // "Charge: "
    QLineEdit* Edit3 = nullptr;        // "Code:"
    QPushButton* SaveButton = nullptr;

    void SaveClick();

private:
    void setupUi();
};

// The events page's "Add a new treatment to the database": the dialog, then
// the shared lists reopened.
void AddNewTreatment();
