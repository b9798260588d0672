/*
 * Lays out and fills the report of an episode's treatments. The constructor sets the two queries
 * and builds the bands once; openQueries then runs the queries, and each row of NotesQuery prints
 * a detail line followed by its child bands for the note and the picture. The picture band is
 * resized for every row by showPicture, which also decides whether the band prints, so the
 * pointers to the band and its picture element are kept as members.
 */
#include "clients/treatmentreport.h"

#include "billing/documentform.h"
#include "platform/picture/storedpicture.h"
#include "platform/ui/dialogs.h"

namespace {

using billing::documentFont;
using billing::documentText;
using report::Row;

// The widest and tallest a picture prints (the page's width, most of its height).
constexpr double PictureWidth = 180;
constexpr double PictureHeight = 200;

}  // namespace

Tfrmtreatmentreport::Tfrmtreatmentreport(db::Connection& connection)
    : EpisodeReport(connection, QStringLiteral("Treatment report and notes")),
      NotesQuery(connection, &IBTransaction1),
      patsearch(connection, &IBTransaction1)
{
    // The left joins keep a treatment that has no practitioner or no stored document; an inner
    // join would drop it from the report. Treatments on the same date follow their treatnum, which
    // keeps their order steady.
    NotesQuery.setSQL(QStringLiteral(
        "select pattreat.treatnum, pattreat.dat_, pattreat.line, "
        "physio.first as phyfirst, physio.surname as physurname, physio.qualificat, "
        "treatmentdocs.soap, treatmentdocs.picture "
        "from pattreat left join physio on physio.phynumber = pattreat.phynumber "
        "left join treatmentdocs on treatmentdocs.treatnum = pattreat.treatnum "
        "where pattreat.accnumber = :account and pattreat.episode = :case "
        "order by pattreat.dat_, pattreat.treatnum"));
    patsearch.setSQL(QStringLiteral("select accnumber, title, first, surname from patper where accnumber = :account"));
    QuickRep1.setQuery(NotesQuery);

    report::Band& header = QuickRep1.columnHeader();
    header.height = 14;
    // The title is a function because Episode is set after construction: it is read when the band
    // prints. Episode 3 gives "Episode 3", while 0 or less gives "Episode Error".
    documentText(header, QRectF(0, 0, 180, 6),
                 [this](const Row&) { return Episode > 0 ? QStringLiteral("Episode ") + QString::number(Episode) : QStringLiteral("Episode Error"); },
                 documentFont(11, true));
    documentText(header, QRectF(0, 7, 30, 6), documentFont(10, true)).text = QStringLiteral("Date");
    documentText(header, QRectF(32, 7, 78, 6), documentFont(10, true)).text = QStringLiteral("Treatment");
    documentText(header, QRectF(112, 7, 68, 6), documentFont(10, true)).text = QStringLiteral("Treated by");
    header.addRule(13.5, 0, 180);
    // An episode without treatments prints its title alone.
    header.beforePrint = [](const Row& row) { return row.valid(); };

    report::Band& detail = QuickRep1.detail();
    detail.height = 7;
    documentText(detail, QRectF(0, 0, 30, 6), dateColumn("DAT_"), documentFont(10));
    documentText(detail, QRectF(32, 0, 78, 6), textColumn("LINE"), documentFont(10)).stretch = true;
    documentText(detail, QRectF(112, 0, 68, 6),
                 [](const Row& row) { return joinedNames(row, {"PHYFIRST", "PHYSURNAME", "QUALIFICAT"}); },
                 documentFont(10))
        .stretch = true;
    report::Band& note = detail.addChild();
    note.height = 7;
    documentText(note, QRectF(0, 0, 30, 6), documentFont(10, true)).text = QStringLiteral("Note");
    report::RichTextElement& soap = note.addRichText(QRectF(32, 0, 148, 6));
    soap.font = documentFont(10);
    // Latin-1 turns each stored byte into exactly one character, so no byte is rejected or merged
    // with its neighbour as could happen with UTF-8.
    soap.value = [](const Row& row) { return QString::fromLatin1(row.value(QStringLiteral("SOAP")).toByteArray()); };

    pictureBand_ = &detail.addChild();
    documentText(*pictureBand_, QRectF(0, 0, 30, 6), documentFont(10, true)).text = QStringLiteral("Picture");
    // The height of 1 only holds the place; showPicture sets the real rectangle before a picture
    // prints.
    picture_ = &pictureBand_->addPicture(QRectF(0, 0, PictureWidth, 1));
    pictureBand_->beforePrint = [this](const Row& row) { return showPicture(row); };
}

void Tfrmtreatmentreport::openQueries()
{
    // client() takes its row from patsearch, so this query is run along with the treatments.
    reopen(patsearch);
    reopen(NotesQuery);
}

bool Tfrmtreatmentreport::showPicture(const Row& row)
{
    // Cleared first because the element is shared by all rows: otherwise a treatment without a
    // picture would still hold the one before it.
    picture_->image = QImage();
    const QByteArray stored = row.value(QStringLiteral("PICTURE")).toByteArray();
    if (stored.isEmpty())
        return false;
    const picture::StoredPicture read = picture::readStoredPicture(stored);
    if (read.image.isNull()) {
        ui::dialogs().info(QStringLiteral("The picture of the treatment of %1 cannot be shown: %2")
                               .arg(dateColumn("DAT_")(row), read.problem));
        return false;
    }
    // As tall as the bitmap at the screen's 96 pixels to the inch, within the page.
    QSizeF size(read.image.width() * 25.4 / 96, read.image.height() * 25.4 / 96);
    // A picture that fits keeps its natural size; a larger one shrinks with its proportions kept.
    // For example, 960 by 480 pixels is 254 by 127 mm, which is too wide, so it becomes 180 by 90
    // mm.
    if (size.width() > PictureWidth || size.height() > PictureHeight)
        size.scale(PictureWidth, PictureHeight, Qt::KeepAspectRatio);
    picture_->image = read.image;
    // The picture starts 8 mm down, below the 6 mm "Picture" label, and the band ends 1 mm under
    // it. A picture 90 mm tall runs from 8 to 98 in a band of 99.
    picture_->rect = QRectF(0, 8, PictureWidth, size.height());
    pictureBand_->height = size.height() + 9;
    return true;
}
