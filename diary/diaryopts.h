#pragma once

// "Kestrix Diary Options": the clinic's hours shown in the diary, the slot
// length and the footer.

#include <QDialog>

class QCheckBox;
class QSpinBox;
class QTimeEdit;

class TfrmDiaryOpts : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDiaryOpts(QWidget* parent = nullptr);

    QTimeEdit* ClinicStart = nullptr;   // "Clinic Start Time:"
    QTimeEdit* ClinicFinish = nullptr;  // "Clinic Finish Time:"
    QSpinBox* SessionLength = nullptr;  // "Session length", minutes
    QCheckBox* ShowFooter = nullptr;    // "Show footer completion?"

    // The choices as slots of the chosen length.
    int Interval() const;
    int FirstSlot() const;
    int LastSlot() const;

protected:
    void done(int result) override;
};
