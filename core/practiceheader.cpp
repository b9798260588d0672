/*
 * Turns the practice's one configuration row into what a document's heading needs. The row is
 * taken either from a dataset the caller has open or by a query of its own, and is then held by
 * value, so the other methods look columns up in it and run no more SQL. Text, shift, name style
 * and margins are worked out independently and can be asked for in any order. Where a column is
 * unset, the report element or page passed in mostly keeps what its design gave it.
 */
#include "core/practiceheader.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/elements.h"
#include "platform/report/pagesetup.h"

#include <cmath>

PracticeHeader PracticeHeader::fromDataset(const db::Query& config)
{
    return PracticeHeader(report::currentRow(config));
}

PracticeHeader PracticeHeader::read(db::Transaction& transaction)
{
    // The query is local: the row is taken from it before it goes out of scope, and the
    // transaction stays the caller's to end.
    db::Query config(transaction.connection(), &transaction);
    config.setSQL(QStringLiteral("select * from CONFIG"));
    config.open();
    return fromDataset(config);
}

QString PracticeHeader::missingText()
{
    return QStringLiteral("The practice details have not been entered, so the document prints without them.\r"
                          "Please enter them in Practice Details.");
}

QStringList PracticeHeader::addressLines(Address form) const
{
    QStringList lines;
    // A line left blank prints no empty line.
    auto add = [&](const QString& label, const char* column) {
        // Only the test trims; the line itself keeps the column's text as stored, spaces included.
        if (!text(QLatin1String(column)).trimmed().isEmpty())
            lines << label + text(QLatin1String(column));
    };
    for (const char* column : {"PRACADD1", "PRACADD2", "PRACADD3", "PRACADD4", "PRACPCODE"})
        add(QString(), column);
    switch (form) {
    case Address::Invoice:
        add(QStringLiteral("Tel: "), "TEL1");
        add(QStringLiteral("Fax: "), "TEL2");
        add(QStringLiteral("Email: "), "EMAIL");
        break;
    case Address::Telephone:
        add(QStringLiteral("Telephone: "), "TEL1");
        break;
    case Address::TelephoneAndFax:
        // Added directly, since add() would drop a blank line. It stays even when both numbers are
        // unset. With PRACADD1, PRACPCODE and TEL1 set, this form gives four lines: two of
        // address, the empty one and the telephone.
        lines << QString();
        add(QStringLiteral("Telephone: "), "TEL1");
        add(QStringLiteral("Fax: "), "TEL2");
        break;
    case Address::Plain:
        for (const char* column : {"TEL1", "TEL2", "EMAIL"})
            add(QString(), column);
        break;
    }
    return lines;
}

bool PracticeHeader::headedPaper(const QString& flagColumn) const
{
    // Just the text "0" means headed paper; "1" or an empty flag means plain.
    return text(flagColumn) == QLatin1String("0");
}

double PracticeHeader::headedPaperShift(double nameTop, bool truncate, const QString& flagColumn) const
{
    if (!headedPaper(flagColumn))
        return 0;
    // An EDITSIZE of 50 gives 50 * 96 / 25.4 = 188.98 pixels, so rounding makes 189 and truncating
    // 188. An unset one counts as 0, which leaves minus the name's top.
    const double pixels = value(QStringLiteral("EDITSIZE")).toDouble() * report::kDesignDpi / report::kMmPerInch;
    const double whole = truncate ? std::trunc(pixels) : std::round(pixels);
    return report::fromDesignPixels(whole - report::toDesignPixels(nameTop));
}

void PracticeHeader::styleName(report::TextElement& name, bool withRule) const
{
    if (!isNull(QStringLiteral("INVOICEFON")))
        name.font.setFamily(text(QStringLiteral("INVOICEFON")));
    // An unset size reads as 0 and so keeps the element's own.
    if (value(QStringLiteral("INVOICESIZ")).toInt() > 0)
        name.font.setPointSize(value(QStringLiteral("INVOICESIZ")).toInt());
    // The rule is cleared as well as set, so one in the design goes when the practice has turned
    // it off. Without withRule the frame is left alone.
    if (withRule) {
        if (text(QStringLiteral("INVOICELIN")) == QLatin1String("1"))
            name.frame |= report::FrameBottom;
        else
            name.frame &= ~report::FrameBottom;
    }
    const QString position = text(QStringLiteral("INVOICEPOS"));
    // Only the vertical part is carried over; the horizontal part is replaced whole.
    const Qt::Alignment vertical = name.alignment & Qt::AlignVertical_Mask;
    if (position.isEmpty() || position == QLatin1String("Left"))
        name.alignment = Qt::AlignLeft | vertical;
    else if (position == QLatin1String("Centre"))
        name.alignment = Qt::AlignHCenter | vertical;
    else if (position == QLatin1String("Right"))
        name.alignment = Qt::AlignRight | vertical;
}

void PracticeHeader::applyMargins(report::PageSetup& page) const
{
    // Null, not zero, means unset: a stored 0 does set a margin of 0.
    if (!isNull(QStringLiteral("TOPMARGIN")))
        page.margins.setTop(value(QStringLiteral("TOPMARGIN")).toDouble());
    if (!isNull(QStringLiteral("BOTTOMMARGIN")))
        page.margins.setBottom(value(QStringLiteral("BOTTOMMARGIN")).toDouble());
}
