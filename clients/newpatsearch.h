#pragma once

#include "clients/clientsearch.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace grid {
class DataGrid;
}

// "Kestrix Client Search": finds a client by surname, first name, account
// number or ID code as the user types, shows the chosen client's balance and
// key dates, and on "Select" makes that client the current client
// (Patient_search reopened on the account). The opener reads SelectedName
// and SelectedAccount after an OK result.
class TfrmNewPatSearch : public QDialog {
    Q_OBJECT

public:
    explicit TfrmNewPatSearch(QWidget* parent = nullptr);
    ~TfrmNewPatSearch() override;

    ClientSearch Search;
    ClientDetails Details;

    // Outputs, set by "Select".
    QString SelectedName;
    int SelectedAccount = 0;

    QButtonGroup* SearchOptions = nullptr;  // "Surname", "First Name", "Account Number", "ID Code"
    QLineEdit* Edit1 = nullptr;             // "Your search criteria"
    QGroupBox* ResultsBox = nullptr;        // its title says how the last search went
    grid::DataGrid* cxGrid1 = nullptr;
    QGroupBox* InfoPanel = nullptr;         // "Client Information"
    QLabel* BalanceLabel = nullptr;
    QLabel* LastAttendanceLabel = nullptr;
    QLabel* NextApptLabel = nullptr;
    QLabel* LastDischargeLabel = nullptr;
    QPushButton* SheetButton = nullptr;     // "Peview the client details"
    QPushButton* HistoryButton = nullptr;   // "Client's appointment history"
    QPushButton* SelectButton = nullptr;
    QPushButton* CancelButton = nullptr;

    ClientSearch::Mode mode() const;
    // Chooses a search mode as a click on its option does.
    void setMode(ClientSearch::Mode mode);
    // Every change of the criteria text.
    void Edit1Change(const QString& text);
    // A click on a row: the client's information.
    void ShowClientInformation();
    void SelectClick();
    void SheetClick();
    void HistoryClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void modeChosen(int mode);
    void clearInformation();
    // The account of the grid's current row; 0 when there is none.
    int currentAccount() const;
};

// The main window's client search: opens the window and, when a client was
// chosen, shows that client and checks the balance.
void SearchForClient();
