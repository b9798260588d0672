#pragma once

#include "platform/db/connection.h"
#include "platform/db/eventalerter.h"
#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

// The main data module: the one connection to the practice, the shared
// transaction, the current client (Patient_search), the client's invoices
// and payments, the current group's data and the lookup lists.
//
// Protocol for every window that works on the shared transaction: commit or
// roll back IBTransaction1 (usually through CloseAllQueries), then call
// ReopenLookups, which restarts the transaction and reopens what the
// program-wide flags say was open. The lookup lists, which are only read,
// live on LookupTrans and are read again only when their table changed
// (see ReopenLookups).
class TDataModule2 : public QObject {
    Q_OBJECT

public:
    explicit TDataModule2(QObject* parent = nullptr);
    ~TDataModule2() override;

    static const QString ProgramVersion;  // "2.4.0.4"

    db::Connection IBDatabase1;
    db::Transaction IBTransaction1{IBDatabase1};
    db::Transaction ConfigTrans{IBDatabase1};
    // Read only, read committed: the lookup lists and the Health Co. and
    // Groups pages' lists of members, which no commit of the shared
    // transaction closes.
    db::Transaction LookupTrans{IBDatabase1};

    // The current client: one PATPER row, or none.
    db::Query Patient_search{IBDatabase1, &IBTransaction1};

    // Lookup lists.
    db::Query GetPhysios{IBDatabase1, &LookupTrans};
    db::Query getgps{IBDatabase1, &LookupTrans};
    db::Query GetCons{IBDatabase1, &LookupTrans};
    db::Query GetHealthCos{IBDatabase1, &LookupTrans};
    db::Query GetGroups{IBDatabase1, &LookupTrans};
    db::Query getreferrals{IBDatabase1, &LookupTrans};
    db::Query gethealthpats{IBDatabase1, &LookupTrans};
    db::Query GetTreatments{IBDatabase1, &IBTransaction1};
    db::Query getitems{IBDatabase1, &IBTransaction1};

    // The current client's account and the current group.
    db::Query getinvoices{IBDatabase1, &IBTransaction1};
    db::Query getpayments{IBDatabase1, &IBTransaction1};
    db::Query GetGroupInvoices{IBDatabase1, &IBTransaction1};
    db::Query getgrouppats{IBDatabase1, &LookupTrans};

    // Stored procedures on the shared transaction.
    db::StoredProc Insert_Treatment{IBDatabase1, &IBTransaction1};
    db::StoredProc GenInvoice{IBDatabase1, &IBTransaction1};
    db::StoredProc getinvoicenumber{IBDatabase1, &IBTransaction1};
    db::StoredProc genpartialinvoice{IBDatabase1, &IBTransaction1};
    db::StoredProc gensingleinvoice{IBDatabase1, &IBTransaction1};
    db::StoredProc InvoiceGroup{IBDatabase1, &IBTransaction1};
    db::StoredProc invoiceprivatehealth{IBDatabase1, &IBTransaction1};

    db::EventAlerter IBEvents1{IBDatabase1};

    // The version check.
    db::Query ConfigVer{IBDatabase1, &ConfigTrans};
    db::Query AddConfig{IBDatabase1, &ConfigTrans};

    // The group list, the invoices and the payments keep their current row
    // by key across reopens (db::Query::setKeepRowKey); a window that wants
    // the invoices to come back on another invoice names it with
    // getinvoices.setKeptKey(number).

    void CloseAllQueries();
    void ReopenLookups();
    // Gives Patient_search the statement of one client by account number
    // (closing it when it had another), kept prepared from one client to
    // the next.
    void UseClientByAccount();
    // Makes the client of `account` the one Patient_search holds, changing
    // the client's editors in place. False when no such client is stored:
    // the client current before stays current (none when there was none).
    bool OpenClient(const QVariant& account);
    void CheckDatabaseVersion();
    // Set by the metadata update while it connects again after its swap:
    // the update is not started from inside itself.
    bool VersionCheckHeld = false;
    void AddConfigRow();
    void TransferOldDiary();
    // Tells the diaries of every station that this one wrote appointments
    // (kind 0 updated, 1 deleted, 2 added); set by the diary's wiring.
    static inline std::function<void(int kind, int appointmentId)> AnnounceDiaryChange;

    // Connection events.
    void IBDatabase10AfterConnect();
    void IBDatabase10BeforeDisconnect();
    void IBDatabase10AfterDisconnect();

    // The current client.
    void Patient_SearchAfterOpen(db::Query& dataset);
    void Patient_SearchBeforeClose(db::Query& dataset);
    void Patient_SearchAfterClose(db::Query& dataset);
    // The main window's commands for the current client, turned off.
    void ClientCommandsOff();
    void Patient_SearchNewRecord(db::Query& dataset);
    void Patient_SearchBeforePost(db::Query& dataset);
    void Patient_SearchAfterScroll(db::Query& dataset);
    // "Account: ..." of the toolbar's caption button for the current client.
    QString AccountCaption();

    // Refills the Groups page for the current group.
    void RefillGroupPage();

    // All the queries of this module, for closing.
    QList<db::Query*> queries();
    // The member lists of the Health Co. or Groups page that a commit left
    // unread while the page was not shown, read again as it is entered.
    void ReadMembersOf(int page);

private:
    void setupQueries();
    void setupInvoiceFields();
    void setupPaymentFields();
    void setupGroupFields();
    void openReporting(db::Query& query);
    // Opens each list on its own: a failure is shown and the next is tried.
    void openEach(const QList<db::Query*>& lookups);
    // Opens the lookup lists, reading again each whose table changed, and
    // counts the current client's items on loan with the stamps.
    void readChangedLookups();

    // What each lookup list's table held when the list was last read.
    db::Query LookupStamps{IBDatabase1, &LookupTrans};
    QStringList lookupStamps_;
    // The client's items on loan as the stamps counted them, while
    // ReopenLookups reads the client's row again.
    struct LoanCount {
        int account = 0;
        int count = 0;
    };
    std::optional<LoanCount> loansCounted_;
    QSet<db::Query*> unreadMembers_;
};

extern TDataModule2* DataModule2;
