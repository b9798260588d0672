#pragma once

#include "platform/db/connection.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTimer;

// "Kestrix Parlowe document import.": the last step of the other practice
// program's import. A second after it opens it finds the letter indexes of
// the installation, reads them and attaches every letter to its client in
// the connected practice, listing what fails in its memo; then it says how
// many letters it attached and closes itself.
class TfrmPXLetterImport : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPXLetterImport(QWidget* parent = nullptr);
    ~TfrmPXLetterImport() override;

    // Where the program file lies: the letters are looked for below it only.
    QString InstallationFolder;
    // The waits before the search and before the closing message.
    int StartDelayMs = 1000;
    int EndPauseMs = 3000;

    QLabel* Mark[4] = {};
    QLabel* Stage[4] = {};  // "Searching for documents", ... "Completed"
    QLabel* FileLabel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* Timer1 = nullptr;
    db::Connection IBDatabase1;

    // The search, once; the timer runs it.
    void Search();
    int DocumentCount() const { return count_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void FormCreate();
    void startStage(int stage);
    void note(const QString& message);

    bool searched_ = false;
    int count_ = 0;
};
