#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QVariantList>

#include <functional>

// The active/dormant review: every client without a treatment dated on or
// after a date, with the last treatment and the latest appointment, and the
// client's state "Active" or "Dormant" written back row by row. A batch of
// changes is one unit: it is committed whole, or on an error rolled back
// whole, the error shown and the list read again.
class ActiveDormantReview {
public:
    explicit ActiveDormantReview(db::Connection& connection);
    // Commits what was posted one row at a time and not yet committed.
    ~ActiveDormantReview();
    ActiveDormantReview(const ActiveDormantReview&) = delete;
    ActiveDormantReview& operator=(const ActiveDormantReview&) = delete;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    // The review's statement, with the date as its one parameter.
    static QString sql();

    static const QString Active;
    static const QString Dormant;

    // Lists the clients with no treatment on or after `date` ("Fetch"); an
    // error is shown and the list stays closed.
    void fetch(const QDate& date);
    // Every listed client, or those of `accounts`, given `state`; rows
    // changed one at a time before are committed first. True when the batch
    // was committed.
    bool markAll(const QString& state);
    bool markAccounts(const QVariantList& accounts, const QString& state);

    QDate fetchedDate() const { return date_; }

private:
    bool markRows(const QString& state, const std::function<void(const std::function<void()>&)>& walk);
    void reopen();

    QDate date_;
};
