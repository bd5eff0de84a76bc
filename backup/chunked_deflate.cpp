#include "backup/chunked_deflate.h"

#include "backup/chunk_cache.h"

#include <zlib.h>

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace vatrix::backup {
namespace {

struct Piece {
    QByteArrayView dictionary;
    QByteArrayView data;
    bool last = false;
    bool failed = false;  // zlib could not start a compressor (no memory)
    QByteArray compressed;
    uLong adler = 0;
};

// A raw deflate of one chunk, ended on a byte boundary (or finishing the stream when last);
// nullopt when zlib cannot start a compressor, which only a lack of memory does.
std::optional<QByteArray> compressPiece(const Piece &piece)
{
    z_stream zs{};
    // windowBits -15: raw deflate, the header and trailer are the whole stream's.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    if (!piece.dictionary.isEmpty())
        deflateSetDictionary(&zs, reinterpret_cast<const Bytef *>(piece.dictionary.data()),
                             static_cast<uInt>(piece.dictionary.size()));
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(piece.data.size())) + 64),
                   Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data.data()));
    zs.avail_in = static_cast<uInt>(piece.data.size());
    const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    qsizetype produced = 0;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(out.size() - produced);
        const int rc = deflate(&zs, flush);
        produced = out.size() - zs.avail_out;
        if (rc == Z_STREAM_END || (!piece.last && zs.avail_in == 0 && zs.avail_out > 0))
            break;
        Q_ASSERT(rc == Z_OK || rc == Z_BUF_ERROR);
        out.resize(out.size() * 2);
    }
    deflateEnd(&zs);
    out.truncate(produced);
    return out;
}

void runParallel(qsizetype jobs, int threads, const std::function<void(qsizetype)> &job)
{
    std::atomic<qsizetype> next{0};
    auto worker = [&] {
        for (qsizetype i; (i = next.fetch_add(1)) < jobs;)
            job(i);
    };
    std::vector<std::thread> pool;
    const qsizetype helpers = std::min<qsizetype>(threads, jobs) - 1;
    for (qsizetype t = 0; t < helpers; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread &t : pool)
        t.join();
}

void fillPiece(Piece &piece, ChunkCache *cache)
{
    piece.adler = adler32_z(adler32_z(0, Z_NULL, 0), reinterpret_cast<const Bytef *>(piece.data.data()),
                            static_cast<z_size_t>(piece.data.size()));
    auto compress = [&piece] {
        std::optional<QByteArray> compressed = compressPiece(piece);
        piece.failed = !compressed;
        if (compressed)
            piece.compressed = std::move(*compressed);
        return !piece.failed;
    };
    if (!cache) {
        compress();
        return;
    }
    const ChunkKey key = ChunkCache::keyOf(piece.dictionary, piece.data, piece.last);
    if (std::optional<QByteArray> kept = cache->find(key)) {
        piece.compressed = std::move(*kept);
        return;
    }
    if (compress())
        cache->store(key, piece.compressed);
}

}  // namespace

DeflateOutcome deflateChunked(const std::function<qint64(char *, qint64)> &read, const StreamSink &sink,
                              const ChunkedDeflateOptions &options, qint64 maxInput, qint64 *inputBytes)
{
    const int threads = options.threads > 0 ? options.threads : std::max(1, int(std::thread::hardware_concurrency()));
    const qint64 chunk = std::max<qint64>(options.chunkBytes, 1024);
    // Enough chunks per round to keep every thread busy while the slowest one finishes.
    const qint64 roundChunks = std::max(4 * threads, 8);
    const qint64 roundBytes = roundChunks * chunk;

    static const char header[2] = {0x78, char(0xDA)};  // deflate, 32 KiB window, level 9
    if (!sink(header, 2))
        return DeflateOutcome::WriteFailed;

    QByteArray buffer;   // the previous round's last 32 KiB, then this round's input
    qint64 tail = 0;
    qint64 total = 0;
    uLong adler = adler32_z(0, Z_NULL, 0);
    for (bool finished = false; !finished;) {
        buffer.resize(tail + roundBytes);
        qint64 got = 0;
        while (got < roundBytes) {
            const qint64 n = read(buffer.data() + tail + got, roundBytes - got);
            if (n < 0)
                return DeflateOutcome::ReadFailed;
            if (n == 0)
                break;
            got += n;
        }
        total += got;
        if (total > maxInput)
            return DeflateOutcome::TooLarge;
        // A full round may be followed by nothing: the stream is then finished by an empty
        // last chunk (two bytes), which saves looking ahead.
        finished = got < roundBytes;
        std::vector<Piece> pieces;
        qint64 at = 0;
        do {
            Piece p;
            const qint64 start = tail + at;
            const qint64 dictionaryStart = std::max<qint64>(0, start - kDictionaryBytes);
            const qint64 length = std::min(chunk, got - at);
            p.dictionary = QByteArrayView(buffer.constData() + dictionaryStart, start - dictionaryStart);
            p.data = QByteArrayView(buffer.constData() + start, length);
            p.last = finished && at + length >= got;
            pieces.push_back(p);
            at += length;
        } while (at < got);
        runParallel(qsizetype(pieces.size()), threads, [&](qsizetype i) { fillPiece(pieces[size_t(i)], options.cache); });
        for (const Piece &p : pieces) {
            if (p.failed)
                return DeflateOutcome::NoMemory;
            if (!sink(p.compressed.constData(), p.compressed.size()))
                return DeflateOutcome::WriteFailed;
            adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.data.size()));
        }
        const qint64 end = tail + got;
        const qint64 keep = std::min<qint64>(kDictionaryBytes, end);
        memmove(buffer.data(), buffer.constData() + end - keep, size_t(keep));
        tail = keep;
    }
    char trailer[4];
    qToBigEndian<quint32>(static_cast<quint32>(adler), trailer);
    if (!sink(trailer, 4))
        return DeflateOutcome::WriteFailed;
    *inputBytes = total;
    return DeflateOutcome::Ok;
}

QByteArray deflateChunked(QByteArrayView data, const ChunkedDeflateOptions &options)
{
    QByteArray out;
    qint64 at = 0;
    qint64 read = 0;
    deflateChunked(
        [&](char *buffer, qint64 max) {
            const qint64 n = std::min(max, qint64(data.size()) - at);
            memcpy(buffer, data.constData() + at, size_t(n));
            at += n;
            return n;
        },
        [&](const char *bytes, qint64 size) {
            out.append(bytes, size);
            return true;
        },
        options, std::numeric_limits<qint64>::max(), &read);
    return out;
}

}  // namespace vatrix::backup
