#pragma once

// The appointment card: the practice's name and address, the client's name
// and address, and every appointment the client has from today on, in the
// order they come, with the resource each is with.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"

class QWidget;

class TfrmAppcard {
public:
    explicit TfrmAppcard(db::Connection& connection);
    TfrmAppcard(const TfrmAppcard&) = delete;
    TfrmAppcard& operator=(const TfrmAppcard&) = delete;

    int CardAccount = 0;

    db::Transaction IBTransaction1;
    db::Query config;
    db::Query client;
    db::Query appointments;
    report::Report QuickRep1;

    // Lays the card out; an error reading is shown and the card prints
    // without the address blocks.
    report::Document Prepare() { return QuickRep1.prepare(); }
    bool Preview(QWidget* parent = nullptr);

private:
    void design();
    void read();
    void finish();

    report::Row practice_;
    report::Row client_;
};

// Previews the card of the client of `account`.
void PreviewAppointmentCard(int account, QWidget* parent = nullptr);
