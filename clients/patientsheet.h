#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"

class QWidget;

// The printed client information sheet: one page of the client's details
// with the names of the GP, practitioner, health company, group, contract
// and consultant, and the alternate billing address when the client has
// one. The opener sets SheetAccount and previews it.
class TfrmPatientSheet {
public:
    explicit TfrmPatientSheet(db::Connection& connection);
    TfrmPatientSheet(const TfrmPatientSheet&) = delete;
    TfrmPatientSheet& operator=(const TfrmPatientSheet&) = delete;

    int SheetAccount = 0;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;
    report::Report QuickRep1;

    // Lays the sheet out; throws what reading the client throws.
    report::Document Prepare() { return QuickRep1.prepare(); }
    // On screen; an error reading the client is shown and nothing previewed.
    bool Preview(QWidget* parent = nullptr);

private:
    void design();
};

// Previews the sheet of the client of `account`.
void PreviewPatientSheet(int account, QWidget* parent = nullptr);
