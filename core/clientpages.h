#pragma once

// Rules of the main window's client pages that are more than glue.

#include "platform/grid/rowcolours.h"

#include <QColor>
#include <QDate>
#include <QString>
#include <QUrl>
#include <QVariant>

// The five grid colours every grid of the client pages is drawn with.
struct GridColours {
    QColor privateRow;
    QColor healthCoRow;
    QColor groupRow;
    QColor contractRow;
    QColor text;
};

// A treatment line: the private colours, then health company, group and
// contract in that order (the last match wins); a line dated today is black
// with white text when ShowTodayInBlack is set.
grid::RowColours eventRowColours(const GridColours& colours, const QString& isHealth, const QString& isGroup,
                           const QString& isContract, const QDate& date, bool showTodayInBlack,
                           const QDate& today = QDate::currentDate());

// A row of a list of clients: the private colours, then the health company,
// group and contract colours for a payer above 0, the last match winning.
grid::RowColours clientRowColours(const GridColours& colours, const QVariant& healthCo, const QVariant& group,
                                  const QVariant& contract);

// An invoice of the account page: health-company invoices in their colour.
grid::RowColours invoiceRowColours(const GridColours& colours, const QString& isHealthInvoice);

// The "mailto" link of the client's e-mail address, with the subject
// "[Enter subject here]". The address is encoded as one address, so a stored
// address cannot add headers or further recipients.
QUrl clientMailtoUrl(const QString& email);

// Whether an account balance is worth a notice: not zero once rounded to the cent.
bool balanceNeedsNotice(double balance);
