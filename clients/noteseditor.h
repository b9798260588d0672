#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// The longest note a treatment keeps (its column's width).
inline constexpr int TreatmentNoteLength = 250;

// "Kestrix Treatments Notes Editor": the free note of each treatment of the
// current client (DataModule2->Patient_search), edited below the list of
// treatments and printed by the notes report.
class TfrmNotesEditor : public QDialog {
    Q_OBJECT

public:
    explicit TfrmNotesEditor(QWidget* parent = nullptr);
    TfrmNotesEditor(db::Connection& connection, QWidget* parent = nullptr);
    ~TfrmNotesEditor() override;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    grid::DataGrid* cxGrid1 = nullptr;
    QPlainTextEdit* NoteMemo = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    QPushButton* PrintButton = nullptr;

    void OpenNotes();
    // Posts the note being edited and commits; false (the note kept as
    // typed) when it is refused.
    bool SaveNote();
    void PrintClick();
    // Closing: false keeps the window open.
    bool FormClose();

    void reject() override;

private:
    void setupUi();
    void showColumnsInOrder();
};
