#pragma once

// The printed paying-in slips: the practice and its bank account at the
// head, then what was paid in with the slip: client and group payments, or
// the practice's other income.

#include "billing/documentform.h"

namespace billing {

// What both slips share: the practice's heading, the slip's number and
// date and its bank account.
class TSlipDocument : public DocumentForm {
public:
    int SlipNumber = 0;
    db::Query slip;  // the slip with its bank

protected:
    explicit TSlipDocument(db::Connection& connection);
    // Reads the practice, the slip and the lines; throws db::Error.
    virtual void openLines() = 0;
    // The column headings of the lines, with their places.
    struct Column {
        const char* heading;
        double left;
        double width;
        Qt::Alignment alignment = Qt::AlignLeft;
    };
    void designColumns(const std::vector<Column>& columns);
    // A line's text under a column, from its column of the row.
    report::TextElement& lineText(const Column& column, std::function<QString(const report::Row&)> text);
    report::TextElement& totalLine(std::function<QString(const report::Row&)> text);

private:
    void designHeading();
    void beforePrint();
};

// The slip of client and group payments.
class TQRSlipForm : public TSlipDocument {
public:
    TQRSlipForm();
    explicit TQRSlipForm(db::Connection& connection);

    db::Query payments;
    db::Query methods;  // the payments of each method

private:
    void openLines() override;
    QStringList methodLines_[3];  // method, count, sum
};

// The slip of the practice's other income.
class TQROtherIncomeSlipForm : public TSlipDocument {
public:
    TQROtherIncomeSlipForm();
    explicit TQROtherIncomeSlipForm(db::Connection& connection);

    db::Query income;

private:
    void openLines() override;
};

}  // namespace billing
