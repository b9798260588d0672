#pragma once

// "Print Plain List": the printed list of one resource's appointments on one
// day, in the order of their start times, with room for notes written by hand
// when the user asks for it.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/report.h"

#include <QDate>

class QWidget;

class TDiaryReport {
public:
    explicit TDiaryReport(db::Connection& connection);
    TDiaryReport(const TDiaryReport&) = delete;
    TDiaryReport& operator=(const TDiaryReport&) = delete;

    int ReportResourceId = 0;
    QDate ReportDate;
    // The appointment band's height: tall, to write notes on, or one line.
    bool LargeNotesArea = false;

    db::Transaction IBTransaction1;
    db::Query appointments;  // the resource's day
    db::Query resource;      // its caption
    report::Report QuickRep1;

    // Lays the list out; an error reading the day is shown and the list
    // prints without it.
    report::Document Prepare() { return QuickRep1.prepare(); }
    // Asks "Print large notes area?", then shows the list.
    bool Preview(QWidget* parent = nullptr);

private:
    void design();
    void readDay();
    void commit();

    QString caption_;
};

// Previews the list of `resourceId` on `date`.
void PreviewDiaryList(int resourceId, const QDate& date, QWidget* parent = nullptr);
