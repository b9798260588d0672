#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/money.h"

#include <QDialog>

class QCheckBox;
class QToolButton;

namespace db {
class LookupCombo;
class Navigator;
}
namespace grid {
class DataGrid;
}

// The value of an item's stock: every unit at the supplier's price with its VAT.
Money StockValue(qint64 inStock, Money supplierCharge, Money vat);

// "Kestrix Treatments and Items Editor": the tariff and the stock items,
// edited in two grids on the window's own transaction. The navigators commit
// what was edited; rows posted otherwise are committed on the next navigator
// action or, when the user agrees, on closing.
class TTreatmentsItems : public QDialog {
    Q_OBJECT

public:
    explicit TTreatmentsItems(QWidget* parent = nullptr);
    ~TTreatmentsItems() override;

    db::Transaction IBTransaction1;
    db::Query treatments;
    db::Query items;
    db::Query gethealth;

    grid::DataGrid* TreatmentsGrid = nullptr;
    grid::DataGrid* ItemsGrid = nullptr;
    db::Navigator* TreatmentsNavigator = nullptr;
    db::Navigator* ItemsNavigator = nullptr;
    QCheckBox* StandardList = nullptr;
    db::LookupCombo* HealthCoLookup = nullptr;

    // A click on "Standard List".
    void StandardListClick();
    // Whether rows were posted or deleted since the last commit.
    bool UpdatesPending() const { return pending_; }

protected:
    // Closing by any way: an edit in progress is posted, then pending rows
    // are committed or rolled back as the user says.
    void done(int result) override;

private:
    void setupQueries();
    void setupUi();
    void openLists();
    // After a navigator's action: commit, then every list reopened on the
    // rows it was on; a failure is shown and rolled back.
    void commitAndReopen();
    void reopenLists();
    void treatmentRowChanged();

    bool pending_ = false;
};

// The Tables menu's "Treatment/Items Editor...".
void EditTreatmentsAndItems();
