#pragma once

#include "billing/givetreatment.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace db {
class DateEdit;
class LookupCombo;
}
namespace grid {
class DataGrid;
}

// "Please select an event": gives tariff treatments and stock items, one at
// a time, to a client's account. Each Save adds one uninvoiced treatment line
// (and takes one unit off an item's stock) and commits; the window stays
// open for the next. The opener takes the kept window (TreatmentWindow()),
// sets the inputs, shows it modally and then reads TreatmentGiven.
class TSelectTreatment : public QDialog {
    Q_OBJECT

public:
    explicit TSelectTreatment(QWidget* parent = nullptr);
    ~TSelectTreatment() override;

    // Inputs.
    bool HasGroup = false;
    bool HasHealthCo = false;
    bool HasContract = false;
    bool FromDiary = false;
    int TreatAccount = 0;  // the appointment's client, when FromDiary
    int TreatEpisode = 0;  // that client's episode, when FromDiary

    // "DB1": the tariff grid was clicked last, "DB2": the items grid; empty
    // when neither since the window was last activated.
    QString LastGrid;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;  // the tariff (standard list or a health company's)
    db::Query IBQuery3;  // the stock items

    db::LookupCombo* PhysioLookup = nullptr;
    db::DateEdit* TreatmentDate = nullptr;
    QComboBox* HealthCoChooser = nullptr;
    QCheckBox* GroupBox = nullptr;     // "Mark as group?"
    QCheckBox* HealthCoBox = nullptr;  // "Mark as Health Company?"
    QCheckBox* ContractBox = nullptr;  // "Mark as contract?"
    QCheckBox* CheckBox4 = nullptr;    // Ignore "Mark as Health Company"
    QCheckBox* ShowItemsBox = nullptr;
    QComboBox* VatRate = nullptr;
    QLabel* TreatmentsGiven = nullptr;  // the counters' values
    QLabel* ItemsGiven = nullptr;
    grid::DataGrid* TariffGrid = nullptr;
    grid::DataGrid* ItemsGrid = nullptr;
    QLineEdit* SearchItems = nullptr;
    QPushButton* SaveButton = nullptr;

    // Each opening, before the inputs are set: the window as a new one
    // would be (inputs at their defaults, today's date, nothing given yet,
    // the saved ticks) with the tariff and the items read.
    void FormOpen();
    // Once per showing: the destination boxes, the practitioner and the
    // health-company chooser, each with its message.
    void FormShow();
    // At every activation: the grid last clicked is forgotten.
    void FormActivate();
    void SaveClick();
    void ShowAllTreatments();
    void HealthCoChosen(int index);
    void SearchItemsChange(const QString& text);

    // The payers of the client as the inputs give them.
    ClientPayers Payers() const { return {HasGroup, HasHealthCo, HasContract}; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing by any way: the dormant client question and the shared lists.
    void done(int result) override;

private:
    void setupUi();
    void setupQueries();
    void openLists();
    void fillHealthCoChooser();
    void placePractitioner();
    void reopenTariff(int healthCo);
    std::optional<GiveTreatmentRequest> treatmentRequest();
    std::optional<GiveTreatmentRequest> itemRequest();
    GiveTreatmentRequest requestFrom(const db::Query& list);
    // Saves the request; true when it was committed.
    bool give(const GiveTreatmentRequest& request);
    void reopenLists();
    void reportReorderLevel();
    void activateClient();
    // After closing: the window's lists and transaction ended, the ticks
    // saved, and nothing of the client left for the next opening.
    void FormClose();
    void saveTicks();

    TreatmentGiver giver_;
    QVariant physio_;  // the practitioner picked in this window; null when none
    int treatmentsGiven_ = 0;
    int itemsGiven_ = 0;
    bool shown_ = false;
    QSplitter* splitter_ = nullptr;
};

// The window, made once with the main window as its parent and kept:
// building its grids and lists again at every opening would cost more than
// the rows it shows. Ready for an opening (FormOpen).
TSelectTreatment& TreatmentWindow();

// Opens the window for the current client with its payers, as the main
// window's "Give treatment" and the client form's "Give Treatment" do.
void GiveTreatment(const ClientPayers& payers);
