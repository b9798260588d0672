#pragma once

// The waiting lists: people who want treatment but are not clients yet, with
// the day they were put on the list, their details, an urgency mark, a
// symptom and their GP. One window serves both the list (WAITLIST), whose
// entries can become clients, and its archive (WAITLIST2), set up by a
// description of each.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/grid/gridprint.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLineEdit;
class QPushButton;
namespace db {
class DateEdit;
class LookupCombo;
class Navigator;
}
namespace grid {
class DataGrid;
}

struct WaitingListDescription {
    const char* windowClass;
    const char* caption;
    const char* table;
    // The list itself: its entries can become clients, and its archive can be shown.
    bool transfers;
};

const WaitingListDescription& WaitingListTable();
const WaitingListDescription& WaitingListArchiveTable();

// An entry that has waited this many days or more shows in red.
constexpr int LongWait = 30;

// What a waiting-list window reads and writes, without its widgets.
class WaitingListData {
public:
    WaitingListData(db::Connection& connection, const WaitingListDescription& description);

    const WaitingListDescription& description;
    db::Transaction ListTrans;
    db::Transaction GPTrans;
    db::Transaction DupTrans;
    db::Query WAITINGLIST;       // every entry, with its GP's names
    db::Query GPList;            // "select * from GP order by surname"
    db::Query DuplicateClients;  // clients of the current entry's name

    // Opens the clients whose first name and surname are the current
    // entry's, without regard to case; whether there are any.
    bool FindDuplicates();
    // The current entry leaves the list (the database keeps it in the
    // archive), becoming a client first when `addClient`; one unit, committed.
    // A failure rolls back and is thrown on; the list is reopened either way.
    void Transfer(bool addClient);
    // Commits what the list holds and reopens it; false (after the message)
    // when the commit failed.
    bool CommitAndReopen();
    void OpenList();
};

// The duplicate clients beside the question whether to add another.
class TfrmDupClients : public QWidget {
    Q_OBJECT

public:
    explicit TfrmDupClients(db::Query& clients, QWidget* parent = nullptr);
    grid::DataGrid* Grid = nullptr;
};

class TWaitingListWindow : public QDialog {
    Q_OBJECT

public:
    TWaitingListWindow(const WaitingListDescription& description, QWidget* parent = nullptr);
    ~TWaitingListWindow() override;

    WaitingListData Data;

    grid::DataGrid* Grid = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    db::DateEdit* DateAdded = nullptr;  // "Date"
    db::DateEdit* BirthDate = nullptr;  // "DOB"
    QGroupBox* Urgent = nullptr;        // "Yes" / "No"
    db::LookupCombo* GPCombo = nullptr;       // "GP"
    db::LookupCombo* SurgeryCombo = nullptr;  // "Surgery"
    QLineEdit* Symptom = nullptr;
    QPushButton* TransferButton = nullptr;  // the list only
    QPushButton* PrintButton = nullptr;
    QPushButton* ArchiveButton = nullptr;   // "View Archive", the list only
    // The duplicates shown while the transfer asks (null otherwise).
    QPointer<TfrmDupClients> DupClients;

    void TransferClick();
    // The printout: the grid as it shows, long waits in red too, under the
    // page line "Waiting List".
    grid::GridPrintSetup PrintSetup() const;
    void PrintClick();
    void ViewArchiveClick();

protected:
    void done(int result) override;

private:
    void setupQueries();
    void setupUi();
    QWidget* headerEdits();
};

class TfrmWaitingList : public TWaitingListWindow {
    Q_OBJECT

public:
    explicit TfrmWaitingList(QWidget* parent = nullptr);
};

class TfrmWaitingList2 : public TWaitingListWindow {
    Q_OBJECT

public:
    explicit TfrmWaitingList2(QWidget* parent = nullptr);
};
