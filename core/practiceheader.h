#pragma once

// The practice's heading on its documents, from the CONFIG row: the practice
// name in the header font, size, position and rule; the practice address
// block in the three forms the documents use; the headed-paper shift; and
// the documents' optional margins.

#include "platform/report/datasource.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Query;
class Transaction;
}
namespace report {
class TextElement;
struct PageSetup;
}

class PracticeHeader {
public:
    // The forms of the practice address block: each of PRACADD1..4 and
    // PRACPCODE that is set, then
    enum class Address {
        Invoice,    // "Tel: " + TEL1, "Fax: " + TEL2, "Email: " + EMAIL (each when set)
        Telephone,  // "Telephone: " + TEL1 (when set)
        TelephoneAndFax,  // an empty line, "Telephone: " + TEL1 and "Fax: " + TEL2 (each when set)
        Plain,      // TEL1, TEL2 and EMAIL without labels (each when set)
    };

    PracticeHeader() = default;
    explicit PracticeHeader(report::Row config) : row_(std::move(config)) {}
    // The current row of an open dataset over CONFIG; none when it is empty.
    static PracticeHeader fromDataset(const db::Query& config);
    // Reads the row ("select * from CONFIG") on `transaction`; throws db::Error.
    static PracticeHeader read(db::Transaction& transaction);

    // Whether the practice has its CONFIG row.
    bool found() const { return row_.valid(); }
    // What a document says when the practice has no CONFIG row yet.
    static QString missingText();
    QVariant value(const QString& column) const { return row_.value(column); }
    QString text(const QString& column) const { return row_.text(column); }
    bool isNull(const QString& column) const { return row_.isNull(column); }

    QStringList addressLines(Address form) const;

    // Headed paper: the flag (INVHEADERP, INVHEADERG for group documents) is "0".
    bool headedPaper(const QString& flagColumn = QStringLiteral("INVHEADERP")) const;
    // How far a heading moves down on headed paper, in millimetres: EDITSIZE
    // millimetres in whole pixels of the 96-dpi design (rounded to the
    // nearest, or with `truncate` cut down), less the practice name's top;
    // 0 on plain paper. It may be negative.
    double headedPaperShift(double nameTop = 0, bool truncate = false,
                            const QString& flagColumn = QStringLiteral("INVHEADERP")) const;

    // The practice name's look: the font INVOICEFON at size INVOICESIZ (the
    // element's own where unset), aligned by INVOICEPOS ("Left" or unset left,
    // "Centre" centred, "Right" right, anything else as designed), and with
    // `withRule` a line under it when INVOICELIN is "1" and none otherwise.
    void styleName(report::TextElement& name, bool withRule) const;

    // The page's top and bottom margins from TOPMARGIN and BOTTOMMARGIN, each
    // when set (and the column exists).
    void applyMargins(report::PageSetup& page) const;

private:
    report::Row row_;
};
