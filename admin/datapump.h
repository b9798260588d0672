#pragma once

#include "platform/db/transaction.h"

#include "admin/formparts.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace previousversion {
class MappingFile;
struct PracticeUse;
}

// "Kestrix Data Pump": copies the previous version's tables, found with
// "Search", into the connected practice as the mapping file prescribes,
// then sets the generators and the treatments' group and health flags.
class TDataPumpForm : public JobDialog {
    Q_OBJECT

public:
    // The window reads `mapping` through one "Pump": a second one copies
    // nothing more and only repeats the statements that follow the copy.
    explicit TDataPumpForm(std::unique_ptr<previousversion::MappingFile> mapping, QWidget* parent = nullptr);
    ~TDataPumpForm() override;

    QPushButton* SearchButton = nullptr;
    QPushButton* PumpButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPlainTextEdit* ImportErrors = nullptr;
    QPlainTextEdit* FieldMappings = nullptr;
    QPlainTextEdit* FailedTables = nullptr;  // tables that could not be copied
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StatusBar1 = nullptr;
    QString TablesFolder;
    // Where "Search" starts: the previous version's folder, "kestrix" in
    // the user's home folder (its place was c:\kestrix).
    QString SearchFolder;

    void SearchClick();
    void PumpClick();

    // The file the import errors are saved to, in the program folder.
    static QString ErrorsFile();

private:
    void setupUi();
    // Copies every table the mapping names; false when the user declined to
    // import into a practice that is in use.
    bool pump(QString& failure);
    bool confirmUsedPractice(const previousversion::PracticeUse& use);
    void offerErrorsFile();

    std::unique_ptr<previousversion::MappingFile> mapping_;
    db::Transaction IBTransaction1;
};

// The main window's "Import Kestrix 3.6 data...": without the mapping file
// the window does not open and the file's error is shown.
void RunDataPump();
