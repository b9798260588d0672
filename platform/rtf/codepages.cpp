#include "platform/rtf/codepages.h"

#include <QStringDecoder>

namespace rtf {

namespace {

constexpr int SymbolCodePage = 42;

QByteArray encodingName(int codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + QByteArray::number(codePage);
        return "windows-1252";
    }
}

}  // namespace

CodePages::CodePages() = default;
CodePages::~CodePages() = default;

int CodePages::forCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return SymbolCodePage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return 0;
    }
}

QStringDecoder* CodePages::decoder(int codePage)
{
    auto found = decoders_.find(codePage);
    if (found == decoders_.end()) {
        auto made = std::make_unique<QStringDecoder>(encodingName(codePage).constData());
        if (!made->isValid())
            made.reset();
        found = decoders_.emplace(codePage, std::move(made)).first;
    }
    return found->second.get();
}

QString CodePages::decode(const QByteArray& bytes, int codePage)
{
    // Text in a symbol font is its bytes: the font draws the symbols.
    if (codePage == SymbolCodePage)
        return QString::fromLatin1(bytes);
    QStringDecoder* codec = decoder(codePage);
    if (!codec)
        return QString::fromLatin1(bytes);
    codec->resetState();
    return codec->decode(bytes);
}

}  // namespace rtf
