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
    // Mac Japanese, Chinese and Korean are these encodings with a few
    // symbols of Apple's own added.
    case 10001: return "Shift_JIS";
    case 10002: return "Big5";
    case 10003: return "EUC-KR";
    case 10008: return "GB2312";
    // The Mac's Arabic, Hebrew and Thai letters lie where these put them.
    case 10004: return "ISO-8859-6";
    case 10005: return "windows-1255";
    case 10021: return "windows-874";
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10017: return "x-mac-cyrillic";  // Mac Ukrainian differs in two letters
    case 10029: return "x-mac-centraleurroman";
    case 10081: return "x-mac-turkish";
    // Mac Romanian, Icelandic and Croatian differ from Mac Roman in a few letters.
    case 10010:
    case 10079:
    case 10082: return "macintosh";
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
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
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
