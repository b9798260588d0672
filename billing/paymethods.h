#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLineEdit;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Payment Method options": the practice's payment methods (METHODPY), the
// list the payment windows offer. Each post is committed at once; a method
// that is there already is refused. Deleting a method leaves the payments
// recorded with it as they are.
class Tpaymentmethods : public QDialog {
    Q_OBJECT

public:
    explicit Tpaymentmethods(QWidget* parent = nullptr);
    Tpaymentmethods(db::Connection& connection, QWidget* parent = nullptr);
    ~Tpaymentmethods() override;

    db::Transaction IBTransaction1;
    db::Query methods;

    db::Navigator* Navigator = nullptr;
    QLineEdit* MethodEdit = nullptr;
    grid::DataGrid* Grid = nullptr;

private:
    void setupUi();
    void openMethods();
};
