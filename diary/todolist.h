#pragma once

// The practice's dated reminders (table TODO): those due today or before, or
// every one in date order. Offered after login when some are due, unless the
// user chose not to see it at start-up.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

class Tshowtodaystodos : public QDialog {
    Q_OBJECT

public:
    explicit Tshowtodaystodos(QWidget* parent = nullptr);
    ~Tshowtodaystodos() override;

    db::Transaction IBTransaction1;
    db::Query gettodaystodos;

    grid::DataGrid* Grid = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    QCheckBox* ShowAll = nullptr;         // "Show all?"
    QCheckBox* ShowAtStartup = nullptr;   // "Show this screen at startup?"
    QPushButton* PrintButton = nullptr;

    // Due entries, or every entry in date order.
    void ShowAllClick();
    void ShowAtStartupClick();
    void PrintClick();

protected:
    bool event(QEvent* event) override;
    void done(int result) override;

private:
    void setupQueries();
    void setupUi();
    void openList();
};

// Shows the to-do list, modally.
void OpenToDoList(QWidget* parent = nullptr);
