#pragma once
// One file's zlib stream (RFC 1950, level 9) compressed on every core: the input is cut into
// chunks on a fixed grid, each chunk is deflated on its own with the 32 KiB before it as its
// dictionary and ended on a byte boundary (a sync flush; the last one finishes the stream), and
// the pieces are joined behind one header, the Adler-32 of the whole combined from the chunks'.
// Any zlib reader inflates the result as one stream; it is only a few bytes per chunk larger than
// a stream made in one go, since every chunk still finds the matches of the 32 KiB window.
//
// A chunk's compressed piece depends only on its bytes, its dictionary and whether it is the
// last one, so pieces can be kept (ChunkCache) and reused by the next backup for every chunk
// that did not change.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

namespace vatrix::backup {

class ChunkCache;

/// Bytes of input per chunk. Tables change mostly in place or at their end, so a day's changes
/// touch few chunks of this size; smaller ones would cost more cache files and more flush bytes.
inline constexpr qint64 kDefaultChunkBytes = 256 * 1024;

/// The dictionary a chunk is primed with: deflate's whole window.
inline constexpr qint64 kDictionaryBytes = 32 * 1024;

struct ChunkedDeflateOptions {
    int threads = 0;                        // 0: one per core
    qint64 chunkBytes = kDefaultChunkBytes;
    ChunkCache *cache = nullptr;            // none: every chunk is compressed
};

enum class DeflateOutcome { Ok, ReadFailed, TooLarge, WriteFailed, NoMemory };

/// Receives the stream's bytes in order; false stops the compression (WriteFailed).
using StreamSink = std::function<bool(const char *data, qint64 size)>;

/// Reads `read` to its end and gives `sink` one zlib stream of everything read. `read(buffer,
/// max)` answers the bytes it put (0 at the end, -1 on a failure). *inputBytes gets the bytes
/// read; more than `maxInput` stops with TooLarge.
DeflateOutcome deflateChunked(const std::function<qint64(char *, qint64)> &read, const StreamSink &sink,
                              const ChunkedDeflateOptions &options, qint64 maxInput, qint64 *inputBytes);

/// The stream of `data` in memory (for the tests and the benchmark).
QByteArray deflateChunked(QByteArrayView data, const ChunkedDeflateOptions &options = {});

}  // namespace vatrix::backup
