#pragma once

#include "billing/documentform.h"

#include <QImage>

class QWidget;

// The printout of the body chart: the practice's heading and address, the
// client's name and address, the header the user typed and the picture,
// centred. Always previewed.
class TPicturePrint : public billing::DocumentForm {
public:
    // `client` is the client's row (TITLE, FIRST, SURNAME, ADD1..4, POSTCODE).
    TPicturePrint(db::Connection& connection, report::Row client, const QImage& picture, const QString& header);

private:
    void design();
    void place();

    report::Row client_;
    QImage picture_;
    QString header_;
    report::TextElement* practiceName_ = nullptr;
    report::TextElement* printed_ = nullptr;
    report::TextElement* practiceAddress_ = nullptr;
    report::TextElement* clientAddress_ = nullptr;
    double designHeight_ = 0;
};

// The client's name line: the title, the first name's initial and a full
// stop, and the surname, each only when there is one.
QString PicturePrintName(const report::Row& client);

// Previews the picture for the current client.
void PreviewPicturePrint(const QImage& picture, const QString& header, QWidget* parent = nullptr);
