#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QStatusBar;

// "Kestrix Metadata update": brings the connected practice to the current
// structure by rebuilding it into a fresh master copy. It has no buttons:
// the update runs once when the window is first activated, and the window
// closes itself after the pump. When the temporary practice cannot be
// made, the window says why and stays open until the user closes it.
class TfrmNewUpdate : public QDialog {
    Q_OBJECT

public:
    explicit TfrmNewUpdate(QWidget* parent = nullptr);

    QLabel* TablesToUpdate = nullptr;      // "Number of tables to update"
    QLabel* TablesUpdated = nullptr;       // "Number of tables updated so far"
    QLabel* RecordsTransferred = nullptr;  // "Total records transferred so far"
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // Runs the update, once per opening.
    void FormActivate();

    // Who to ring when the pump had errors.
    static const QString SupportContact;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    bool started_ = false;
    bool running_ = false;
};

// The main window's metadata update: the window, shown modally.
void RunMetadataUpdate();
