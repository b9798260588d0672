#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLabel;

namespace grid {
class DataGrid;
}

// "Clients already found...": the clients registered under a first name and
// surname, shown beside the client form while the user reviews them. It
// frees itself when closed.
class TAddPatientSearch : public QDialog {
    Q_OBJECT

public:
    explicit TAddPatientSearch(QWidget* parent = nullptr);
    ~TAddPatientSearch() override;

    QLabel* Panel1 = nullptr;
    grid::DataGrid* DBGrid1 = nullptr;

    db::Transaction IBTransaction1;
    db::Query pataddgetnames;

    // Lists the clients of exactly this first name and surname.
    void Open(const QString& first, const QString& surname);

private:
    void setupUi();
};
