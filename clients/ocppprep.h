#pragma once

#include "clients/ocpppentry.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/document.h"
#include "platform/report/report.h"

class QWidget;

// What the two printed outcome measurement forms share: the form's values
// under their captions, one a line, below a heading with the practice's
// name (read from CONFIG on a transaction of the report's own, ended once
// the report is laid out).
class OcpppReport {
public:
    explicit OcpppReport(db::Connection& connection);
    virtual ~OcpppReport();
    OcpppReport(const OcpppReport&) = delete;
    OcpppReport& operator=(const OcpppReport&) = delete;

    OcpppEntry Entry;  // set by the form before printing

    db::Transaction transaction;
    db::Query config;  // PRACNAME
    report::Report QuickRep1;

    // Lays the form out; throws what reading the practice throws.
    report::Document Prepare() { return QuickRep1.prepare(); }
    bool Preview(QWidget* parent = nullptr);
    // On the default printer; answers whether it was printed.
    bool Print(QWidget* parent = nullptr);

protected:
    // The heading: the practice's name and the form's two captions; answers
    // where the heading's own lines may begin.
    double designHeading(const QString& caption, const QString& subCaption);
    // The values, each caption beside its value (which may run to several lines).
    void designValues(bool withCost);
    const QString& practiceName() const { return practiceName_; }
    // Reads what the report shows besides the form's values; the report's
    // transaction is started.
    virtual void readData();

private:
    QString practiceName_;
    bool withCost_ = true;
};

// The practice copy ("OCPPP Outcome Measurements", "Practice Copy") with the
// total cost and lines for the therapist's signature.
class TOutMeasForm : public OcpppReport {
public:
    explicit TOutMeasForm(db::Connection& connection);
};
