#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QStatusBar;

// "Attach document": records a file of any kind against the current client
// (DataModule2->Patient_search) with a description and this computer's
// name. The window stays open for the next document.
class Tfrmattachdocument : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmattachdocument(QWidget* parent = nullptr);
    Tfrmattachdocument(db::Connection& connection, QWidget* parent = nullptr);

    db::Transaction IBTransaction1;
    db::Query IBSQL1;

    QLineEdit* DocumentEdit = nullptr;
    QPushButton* BrowseButton = nullptr;  // "Browse for file"
    QLineEdit* DescriptionEdit = nullptr;
    QPushButton* AttachButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    void BrowseClick();
    // True when the document was attached.
    bool AttachClick();

private:
    void setupUi();
};
