#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// "SQLWindow": runs the statements typed or loaded into its memo against the
// connected practice, as one statement or split at semicolons. A console of
// raw SQL by design, so it opens for the administrator alone.
class TSQLWindow : public QDialog {
    Q_OBJECT

public:
    explicit TSQLWindow(QWidget* parent = nullptr);

    QCheckBox* ParamCheck = nullptr;   // "Parameter check"
    QCheckBox* LineByLine = nullptr;   // "Execute line by line?"
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* ExecuteButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void LoadClick();
    void ExecuteClick();

private:
    void setupUi();
    void runWhole(const QString& text);
    void runLineByLine(const QString& text);
    // Runs one statement on the window's transaction; with "Parameter
    // check" its ":NAME" parameters go as nulls.
    void execute(const QString& statement);

    db::Transaction IBTransaction1;
    db::Query IBQuery1;
};

// The main window's "SQL Window...": refused to any user but SYSDBA.
void RunSQLWindow();
