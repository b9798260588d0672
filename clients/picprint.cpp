/*
 * Builds a one-page-style document around a picture and previews it. The constructor lays out the
 * bands once by calling design(), which needs the picture already stored because its size fixes
 * the summary band's height. The texts that depend on the configuration wait for the beforePrint
 * handler, which opens the configuration and then calls place() to shift and fill the heading.
 * PreviewPicturePrint ties this together for the row current in Patient_search.
 */
#include "clients/picprint.h"

#include "core/datamod.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDate>

namespace {

using billing::documentFont;
using billing::documentText;
using billing::kDocumentWidth;

// The tallest the picture prints.
constexpr double PictureHeight = 200;

}  // namespace

// Values are trimmed before they are tested, so a field of blanks leaves no stray space or lone
// full stop. "Mrs", "Anna" and "Hill" give "Mrs A. Hill"; without a title the line is "A. Hill".
QString PicturePrintName(const report::Row& client)
{
    QStringList parts;
    const QString title = client.text(QStringLiteral("TITLE")).trimmed();
    const QString first = client.text(QStringLiteral("FIRST")).trimmed();
    const QString surname = client.text(QStringLiteral("SURNAME")).trimmed();
    if (!title.isEmpty())
        parts << title;
    if (!first.isEmpty())
        parts << first.left(1) + QLatin1Char('.');
    if (!surname.isEmpty())
        parts << surname;
    return parts.join(QLatin1Char(' '));
}

TPicturePrint::TPicturePrint(db::Connection& connection, report::Row client, const QImage& picture, const QString& header)
    : DocumentForm(connection), client_(std::move(client)), picture_(picture), header_(header)
{
    QuickRep1.title = QStringLiteral("Kestrix Picture");
    QuickRep1.beforePrint = [this] {
        try {
            openConfig();
        } catch (const std::exception&) {
            ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
            throw db::Abort();
        }
        place();
    };
    design();
}

void TPicturePrint::design()
{
    report::Band& title = QuickRep1.titleBand();
    practiceName_ = &documentText(title, QRectF(0, 0, kDocumentWidth, 9), documentFont(16, true), Qt::AlignHCenter);
    printed_ = &documentText(title, QRectF(kDocumentWidth - 50, 0, 50, 5), documentFont(8), Qt::AlignRight);
    practiceAddress_ = &documentText(title, QRectF(kDocumentWidth - 70, 11, 70, 32), documentFont(9), Qt::AlignRight);
    clientAddress_ = &documentText(title, QRectF(0, 11, 95, 32), documentFont(10));
    title.height = designHeight_ = 45;

    report::Band& header = title.addChild();
    header.height = 10;
    documentText(header, QRectF(0, 1, kDocumentWidth, 7), [this](const report::Row&) { return header_; },
                 documentFont(12, true), Qt::AlignHCenter);

    report::Band& picture = QuickRep1.summary();
    // Pixels become millimetres at 96 to the inch: 960 by 480 pixels make 254 by 127 mm. A picture
    // over either limit is shrunk in proportion, and a smaller one is never enlarged.
    QSizeF size(picture_.width() * 25.4 / 96, picture_.height() * 25.4 / 96);
    if (size.width() > kDocumentWidth || size.height() > PictureHeight)
        size.scale(kDocumentWidth, PictureHeight, Qt::KeepAspectRatio);
    report::PictureElement& image = picture.addPicture(QRectF(0, 0, kDocumentWidth, size.height()));
    image.image = picture_;
    image.centre = true;
    picture.height = size.height() + 2;
}

// The heading's texts, and on headed paper everything but the header line
// moved down to where the paper's printing ends.
void TPicturePrint::place()
{
    report::Band& title = QuickRep1.titleBand();
    // The title band's extra height is the shift left by an earlier run. It is taken back first,
    // so a second run with a shift of 20 ends at 20 and not at 40.
    const double moved = title.height - designHeight_;
    for (report::TextElement* text : {practiceName_, printed_, practiceAddress_, clientAddress_})
        text->moveDown(-moved);
    const double shift = heading().headedPaperShift();
    for (report::TextElement* text : {practiceName_, printed_, practiceAddress_, clientAddress_})
        text->moveDown(shift);
    title.height = designHeight_ + shift;

    practiceName_->text = setting("PRACNAME");
    printed_->text = ui::formatDate(QDate::currentDate());
    practiceAddress_->setLines(heading().addressLines(PracticeHeader::Address::Telephone));
    clientAddress_->setLines(QStringList{PicturePrintName(client_)} +
                             billing::presentLines(client_, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}));
}

void PreviewPicturePrint(const QImage& picture, const QString& header, QWidget* parent)
{
    TPicturePrint print(DataModule2->IBDatabase1, report::currentRow(DataModule2->Patient_search), picture, header);
    print.Preview(parent);
}
