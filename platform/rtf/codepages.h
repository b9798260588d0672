#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

class QStringDecoder;

namespace rtf {

// Decodes the bytes of RTF text in the Windows or Mac code page they were
// written in. Decoders are made once per code page.
class CodePages {
public:
    CodePages();
    ~CodePages();

    QString decode(const QByteArray& bytes, int codePage);

    // The code page of a font's \fcharset (0 when the document's applies).
    static int forCharset(int charset);

private:
    QStringDecoder* decoder(int codePage);

    std::map<int, std::unique_ptr<QStringDecoder>> decoders_;
};

}  // namespace rtf
