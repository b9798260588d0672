#pragma once

// "Kestrix Server Search Wizard": finds the computers of the local network
// that run the database server and keeps the one chosen as the server the
// login offers.

#include "platform/net/lannames.h"
#include "platform/ui/modal.h"

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class Tmainform;

class TServerSearch : public QDialog {
    Q_OBJECT

public:
    explicit TServerSearch(Tmainform& main, QWidget* parent = nullptr);

    TIBLANNames IBLANNames1;

    QStackedWidget* Pages = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* WelcomeCancelButton = nullptr;
    QPlainTextEdit* ComputersMemo = nullptr;  // "Computers on the LAN"
    QPlainTextEdit* AddressesMemo = nullptr;  // "IP Addresses"
    QListWidget* ServerList = nullptr;        // "Interbase Server found on:"
    QProgressBar* SearchProgress = nullptr;
    QPushButton* SearchButton = nullptr;  // "Search LAN"
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void NextButtonClick();
    // Starts the search; the window stays responsive, showing its progress,
    // until the results come in.
    void SearchButtonClick();
    // Keeps the chosen server for the login; refused while none is chosen.
    void SaveButtonClick();

protected:
    void done(int result) override;

private:
    void setupUi();
    QWidget* welcomePage();
    QWidget* searchPage();
    void searchEnded();

    Tmainform& main_;
    std::optional<ui::BusyCursor> busy_;
};
