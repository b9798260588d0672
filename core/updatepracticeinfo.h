#pragma once

// "Practice Details": the practice's address, invoice layout and texts and
// backup file (its settings row), and on the same window the user's own
// display options (practitioner and DNA columns on invoices, the automatic
// balance notice, today's treatments in black and six colours).

#include "core/practicedetails.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TColorSelector;
class Tmainform;
namespace db {
class Transaction;
}

class TUpdatePracticeInfo : public QDialog {
    Q_OBJECT

public:
    // Works on the shared transaction; `reopen` hands it back to the other
    // windows after each save (ReopenLookups).
    TUpdatePracticeInfo(Tmainform& main, db::Transaction& shared, std::function<void()> reopen,
                        QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QPushButton* SaveChanges = nullptr;
    QPushButton* CancelChanges = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* FontButton = nullptr;
    // "Distance from page top to printing start".
    QLineEdit* EditSize = nullptr;

    // The display options.
    QCheckBox* ShowPractitioner = nullptr;
    QCheckBox* ShowPrivatePractitioner = nullptr;
    QCheckBox* AutoPatientBalance = nullptr;
    QCheckBox* ShowDna = nullptr;
    QCheckBox* ShowToday = nullptr;
    TColorSelector* HealthCoColour = nullptr;
    TColorSelector* GroupColour = nullptr;
    TColorSelector* ContractColour = nullptr;
    TColorSelector* PrivateColour = nullptr;
    TColorSelector* GridFontColour = nullptr;
    TColorSelector* InvoiceFontColour = nullptr;

    // The editor of a column of the settings row (named after the column).
    QWidget* editorFor(const QString& column) const;

    void SaveChangesClick();
    void CancelChangesClick();
    void FontButtonClick();

protected:
    // However the window closes: the row's unsaved changes are dropped, the
    // display options are saved and take effect in the main window.
    void done(int result) override;

private:
    // A control showing one column of the row.
    struct ColumnEditor {
        QString column;
        std::function<QVariant()> value;
        std::function<void(const QVariant&)> show;
    };

    void setupUi();
    QWidget* practicePage();
    QWidget* configurationPage();
    QWidget* commentsPage();
    QWidget* invoiceOptionsPage();
    QWidget* contractPage();
    QWidget* colourPage();
    QLineEdit* lineEditor(const char* column, int limit = 0);
    QCheckBox* checkEditor(const char* column, const char* caption);
    QPlainTextEdit* memoEditor(const char* column);
    QSpinBox* marginEditor(const char* column);
    void add(QWidget* editor, ColumnEditor column);

    // Reads the row again and shows it (the row's changes are dropped).
    void loadRow();
    // The columns the user changed since the row was shown.
    practice::ConfigValues editedValues() const;
    void showOptions(const practice::DisplayOptions& options);
    practice::DisplayOptions chosenOptions() const;
    void applyToMainWindow(const practice::DisplayOptions& options);

    Tmainform& main_;
    db::Transaction& shared_;
    std::function<void()> reopen_;
    practice::PracticeConfig IBTable1;  // the settings row
    practice::ConfigValues asRead_;
    practice::ConfigValues shown_;
    bool rowOpen_ = false;
    std::vector<ColumnEditor> editors_;
    std::vector<std::pair<QLineEdit*, int>> limits_;  // editors with a limit of their own
    QLabel* FontName = nullptr;
    QLabel* FontSize = nullptr;
    QVariant fontName_;
    QVariant fontSize_;
};
