/*
 * Packs bytes into a raw deflate stream and unpacks them again through zlib, a whole QByteArray
 * per call. The two loops work alike: hand zlib the next piece of input once the last is used up,
 * grow the output by a chunk, let zlib write into it, then cut off the part it left unused.
 * Inflating reports its outcome in the result, while deflating throws. The zlib state is local to
 * a call and must be ended on the way out, so nothing carries over to the next call.
 */
#include "platform/picture/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace picture {

namespace {

// Negative window bits: a raw stream, no header and no trailer.
constexpr int RawWindowBits = -MAX_WBITS;
constexpr qsizetype Chunk = 64 * 1024;

// zlib counts in uInt; a longer input is fed to it in pieces.
uInt pieceOf(qsizetype remaining) { return uInt(std::min<qsizetype>(remaining, UINT_MAX)); }

}  // namespace

Inflated inflateRaw(const QByteArray& stream, qsizetype limit)
{
    Inflated result;
    z_stream z{};
    if (inflateInit2(&z, RawWindowBits) != Z_OK) {
        result.end = Inflated::End::Damaged;
        return result;
    }
    const auto* input = reinterpret_cast<const Bytef*>(stream.constData());
    qsizetype consumed = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.avail_in == 0) {
            if (consumed == stream.size())
                break;
            z.next_in = const_cast<Bytef*>(input + consumed);
            z.avail_in = pieceOf(stream.size() - consumed);
            consumed += z.avail_in;
        }
        // The chunk shrinks near the limit so that the output cannot pass it: with a limit of
        // 100000, the first full chunk takes 65536 bytes and the next has room for 34464.
        const qsizetype room = std::min(Chunk, limit - result.data.size());
        if (room <= 0) {
            result.end = Inflated::End::TooLarge;
            inflateEnd(&z);
            return result;
        }
        const qsizetype before = result.data.size();
        result.data.resize(before + room);
        z.next_out = reinterpret_cast<Bytef*>(result.data.data() + before);
        z.avail_out = uInt(room);
        status = inflate(&z, Z_NO_FLUSH);
        result.data.resize(before + room - z.avail_out);
        // No progress with input left means the stream wants what is not there.
        if (status == Z_BUF_ERROR)
            status = z.avail_in == 0 ? Z_OK : Z_DATA_ERROR;
    }
    inflateEnd(&z);
    if (status == Z_STREAM_END)
        result.end = Inflated::End::Complete;
    else if (status == Z_OK)
        result.end = Inflated::End::Truncated;
    else
        result.end = Inflated::End::Damaged;
    return result;
}

QByteArray deflateRaw(const QByteArray& data, int level)
{
    z_stream z{};
    if (deflateInit2(&z, std::clamp(level, 1, 9), Z_DEFLATED, RawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PictureError("The picture could not be compressed: the compressor could not start");
    QByteArray out;
    const auto* input = reinterpret_cast<const Bytef*>(data.constData());
    qsizetype consumed = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (z.avail_in == 0 && consumed < data.size()) {
            z.next_in = const_cast<Bytef*>(input + consumed);
            z.avail_in = pieceOf(data.size() - consumed);
            consumed += z.avail_in;
        }
        // Once `consumed` reaches the size, zlib holds the last piece, so Z_FINISH goes with it
        // and is repeated until Z_STREAM_END. Empty data gets Z_FINISH on the first pass and still
        // yields a valid stream.
        const int flush = consumed == data.size() ? Z_FINISH : Z_NO_FLUSH;
        const qsizetype before = out.size();
        out.resize(before + Chunk);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(Chunk);
        status = deflate(&z, flush);
        out.resize(before + Chunk - z.avail_out);
        if (status == Z_STREAM_ERROR) {
            deflateEnd(&z);
            throw PictureError("The picture could not be compressed");
        }
    }
    deflateEnd(&z);
    return out;
}

}  // namespace picture
