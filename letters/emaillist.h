#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace grid {
class DataGrid;
}

// "Kestrix Email List": picks the recipients of the e-mail window from the
// clients, GPs, health companies, groups and contacts that have an e-mail
// address, or typed in. It edits the e-mail window's recipient list: the
// list shows it when the picker opens, and takes the picker's list, in its
// order, however the picker is closed.
class TfrmEmailList : public QDialog {
    Q_OBJECT

public:
    TfrmEmailList(QStringList& recipients, QWidget* parent = nullptr);
    TfrmEmailList(QStringList& recipients, db::Connection& connection, QWidget* parent = nullptr);
    ~TfrmEmailList() override;

    db::Transaction emailtransaction;

    // One page per source of addresses; the last ("Special") has no grid.
    struct Source {
        db::Query* query = nullptr;
        grid::DataGrid* grid = nullptr;
    };
    std::vector<Source> Sources;
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* SpecialEdit = nullptr;  // "Any other email address not stored in Kestrix"
    QListWidget* RecipientList = nullptr;
    QPushButton* AddSelectedButton = nullptr;  // "<<"
    QPushButton* AddTypedButton = nullptr;     // "<"
    QPushButton* RemoveButton = nullptr;       // ">>"

    // "<<": the addresses of every selected row of the page showing.
    void AddSelectedClick();
    // "<": the typed address.
    void AddTypedClick();
    // ">>": the selected recipient leaves the list.
    void RemoveClick();
    // Opens the query of page `index` and closes the others.
    void PageChange(int index);

    QStringList recipients() const;

    void done(int result) override;

private:
    void setupUi(db::Connection& connection);
    void addRecipient(const QString& address);

    QStringList& recipients_;
};
