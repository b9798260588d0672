#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

namespace grid {
class DataGrid;
}

// "Select Practitioner": the practitioners, for today's report of the one chosen.
class TSelectphsyio : public QDialog {
    Q_OBJECT

public:
    explicit TSelectphsyio(QWidget* parent = nullptr);
    ~TSelectphsyio() override;

    db::Transaction IBTransaction1;
    db::Query Practitioners;  // "select * from physio order by surname"
    grid::DataGrid* PractitionerGrid = nullptr;

    // Today's treatments of the practitioner selected.
    void PreviewClick();
};
