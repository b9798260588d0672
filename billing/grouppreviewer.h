#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QDialog>

class QLabel;
namespace grid {
class DataGrid;
}

// "Group Invoice Pre-viewer": a group's uninvoiced group treatments up to
// and including a date, with their count and sum.
class TGroupPreviewer : public QDialog {
    Q_OBJECT

public:
    explicit TGroupPreviewer(QWidget* parent = nullptr);
    ~TGroupPreviewer() override;

    int PreviewGroup = 0;  // the group's ACCNUMBER
    QDate PreviewUpTo;
    QString PreviewGroupName;

    db::Transaction IBTransaction1;
    db::Query lines;

    QLabel* Heading = nullptr;
    grid::DataGrid* LinesGrid = nullptr;

    // Opens the list for the inputs; an error is shown.
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool activated_ = false;
};
