#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

namespace grid {
class DataGrid;
}

// "Kestrix Case History Statistics": every episode's case history with its
// client and practitioner, in a grid to sort, filter, choose columns of and
// print.
class Tfrmcasestats : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmcasestats(QWidget* parent = nullptr);
    ~Tfrmcasestats() override;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;
    grid::DataGrid* CaseGrid = nullptr;

    // "Preview grid contents before printing".
    void PreviewClick();
    // "Customize grid columns": shows the column chooser, or hides it.
    void CustomizeColumnsClick();
};
