#pragma once

#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"

#include <QObject>

class TDataModule2;

// The second data module: the current client's treatment lines, contracts,
// saved grid filters, suppliers, payment methods, the practice name reader,
// the single health-company invoice and the one-off diary transfer.
class TDatamodule3 : public QObject {
    Q_OBJECT

public:
    explicit TDatamodule3(TDataModule2& main, QObject* parent = nullptr);
    ~TDatamodule3() override;

    db::Connection& IBDatabase1;

    db::Transaction contractstrans{IBDatabase1};
    db::Transaction gridfiltertrans{IBDatabase1};
    db::Transaction configtransaction{IBDatabase1};
    db::Transaction TransferTransaction{IBDatabase1};
    db::Transaction HealthTransaction{IBDatabase1};

    db::Query treatmentquery;
    db::Query contracts{IBDatabase1, &contractstrans};
    db::Query gridfilters{IBDatabase1, &gridfiltertrans};
    db::Query suppliers;
    db::Query getpaymentmethods;
    db::Query Config{IBDatabase1, &configtransaction};
    db::Query getinvoicesforpatient;

    // The single health-company invoice of the events page.
    db::Query UpdateIndividualHealth{IBDatabase1, &HealthTransaction};
    db::Query InsertInvoice{IBDatabase1, &HealthTransaction};
    db::StoredProc getinvoicenumber{IBDatabase1, &HealthTransaction};

    // The diary transfer.
    db::Query Transferdiary{IBDatabase1, &TransferTransaction};
    db::Query TransferResources{IBDatabase1, &TransferTransaction};
    db::Query updateresourceid{IBDatabase1, &TransferTransaction};
    db::Query DiarytwoUpdate{IBDatabase1, &TransferTransaction};

    // Gives the main window's client grids their datasets (called once the
    // start-up objects exist).
    void AttachMainWindow();

    // PRACNAME of the practice's settings row; empty on any failure.
    QString GetPracticeName();

    // Entry of a treatment line's flag typed as "Yes"/other text (exposed for the grid).
    void SetTreatmentFlag(db::Field& field, const QString& text);

private:
    void setupTreatments(TDataModule2& main);
    void setupContracts();
    void setupOthers();

    TDataModule2& main_;
    // Set by the post of an edited line: the next open goes back to the line
    // (kept by key); any other open goes to the last line.
    bool RelocateTreatment = false;
};

extern TDatamodule3* Datamodule3;
