#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Patient Letters": the letters recorded for a client, each opened again
// in the letters window. Edits and deletions are saved at once.
class TPatientLetters : public QDialog {
    Q_OBJECT

public:
    explicit TPatientLetters(QWidget* parent = nullptr);
    ~TPatientLetters() override;

    int Account = 0;  // set by the opener
    QLabel* Heading = nullptr;

    db::Transaction LettersTransaction;
    db::Query viewletters;
    grid::DataGrid* DBGrid1 = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    QPushButton* PreviewButton = nullptr;  // "Preview letter"
    QPushButton* CloseButton = nullptr;

    // Opens the current row's letter in a letters window.
    void PreviewClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openLetters();
    void saveAtOnce();

    bool shown_ = false;
};
