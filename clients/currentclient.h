#pragma once

// The current client (DataModule2->Patient_search) as the windows of its
// record read it.

#include <QString>
#include <QVariant>

namespace db {
class Query;
class Transaction;
}

bool ClientIsCurrent();
// A column of the current client; null when no client is current.
QVariant CurrentClientValue(const QString& column);
// Opens `query` for the current client's account (its parameter
// "account"), starting `transaction` when needed; an error is shown.
void OpenForCurrentClient(db::Transaction& transaction, db::Query& query);
// Reads the client's treatment lines of the main window's events page
// again when they are open, so that notes and pictures changed show there;
// an error is shown.
void ReopenClientTreatmentLines();
