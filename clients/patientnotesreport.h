#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/datasource.h"
#include "platform/report/report.h"

class QWidget;

// The printed treatment notes of a client: every treatment that has a note,
// by date, under a confidentiality notice and the client's name and
// address. Previewed from the notes editor for the current client.
class TfrmPatientNotesReport {
public:
    // `client` is the client's row (ACCNUMBER, TITLE, FIRST, SURNAME, ADD1..4, POSTCODE).
    TfrmPatientNotesReport(db::Connection& connection, report::Row client);
    TfrmPatientNotesReport(const TfrmPatientNotesReport&) = delete;
    TfrmPatientNotesReport& operator=(const TfrmPatientNotesReport&) = delete;

    db::Transaction NotesTrans;
    db::Query PatNotes;
    report::Report QuickRep1;

    // Lays the report out; an error reading the notes is shown and the
    // report prints with what it has.
    report::Document Prepare() { return QuickRep1.prepare(); }
    bool Preview(QWidget* parent = nullptr);

private:
    void design();

    report::Row client_;
};

// The client's name as the notes report heads it: title, first name and
// surname, one blank between those the client has.
QString NotesReportName(const report::Row& client);

// Previews the notes of the current client.
void PreviewPatientNotesReport(QWidget* parent = nullptr);
