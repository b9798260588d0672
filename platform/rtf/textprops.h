#pragma once

// What the RTF layer keeps in a QTextDocument beyond Qt's own formats: fields
// and pictures. Editors and printers look at these to show and evaluate them.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

#include <optional>

class QTextCursor;
class QTextDocument;

namespace rtf {

enum Property {
    // Character formats of a field's shown result: the field's instruction
    // ("PAGE", "NUMPAGES", "MERGEFIELD Name", "= {PAGE} + 1") and a number that
    // keeps two neighbouring fields apart.
    FieldInstruction = QTextFormat::UserProperty + 1,
    FieldId,
    // Image formats of a picture: how RTF names its kind ("pngblip",
    // "jpegblip", "dibitmap0", "wmetafile8", ...), its data as stored, and its
    // size in the picture's own units (\picw, \pich).
    PictureKind,
    PictureData,
    PictureOwnWidth,
    PictureOwnHeight,
};

// Fields the word processor inserts itself.
namespace fields {
inline const QString Page = QStringLiteral("PAGE");
inline const QString PageCount = QStringLiteral("NUMPAGES");
inline const QString NextPage = QStringLiteral("= {PAGE} + 1");
inline const QString PriorPage = QStringLiteral("= {PAGE} - 1");
}  // namespace fields

// The text a field shows on page `page` of `pageCount`, or nothing for a
// field that does not depend on the page (its stored result then stands).
std::optional<QString> pageFieldValue(const QString& instruction, int page, int pageCount);

// Inserts a field showing `result` at the cursor, in the cursor's format.
void insertField(QTextCursor& cursor, const QString& instruction, const QString& result);

// The name of a merge field ("MERGEFIELD Name \* MERGEFORMAT" gives "Name"),
// or an empty text.
QString mergeFieldName(const QString& instruction);

// A picture as the RTF layer stores it.
struct Picture {
    QString kind;       // "pngblip", "jpegblip", "dibitmap0", or a kind shown as a placeholder
    QByteArray data;    // the bytes of that kind
    int ownWidth = 0;   // \picw, \pich
    int ownHeight = 0;
    QSizeF shownSize;   // document pixels; empty for the image's own size
};

// The image a picture shows: the decoded picture, or for a kind this layer
// cannot draw (metafiles, device-dependent bitmaps) a labelled placeholder.
QImage pictureImage(const Picture& picture);
// Whether the kind is one this layer draws.
bool isDrawnKind(const QString& kind);

// Inserts a picture at the cursor: the image is added to the cursor's
// document as a resource and the picture's data kept in the image format.
void insertPicture(QTextCursor& cursor, const Picture& picture);
// A picture from a file's bytes: PNG and JPEG kept as they are, any other
// image format Qt reads stored as PNG. Empty kind when the bytes are no image.
Picture pictureFromFile(const QByteArray& bytes);

}  // namespace rtf
