#pragma once
// Compressed chunks of earlier backups (see chunked_deflate.h), one file per chunk, so that the
// next backup compresses only what changed. An entry is found by a BLAKE2b hash of everything
// its piece depends on (the chunk's bytes, its dictionary, whether it ends the stream): a changed
// or foreign file hashes to other keys and is never served an old piece. Every entry is checked
// when read (its key, its length and the hash of its piece); a damaged one counts as missing and
// is written anew. Entries are written under a temporary name and renamed, without a sync: a
// torn entry after a power cut fails the check, it never reaches an archive.
//
// The cache is an aid only: a folder that cannot be made or written leaves the backups as they
// were, just slower.

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace vatrix::backup {

using ChunkKey = std::array<unsigned char, 32>;

/// Bytes the cache may hold after a backup: some generations of a large office's compressed data.
inline constexpr qint64 kDefaultChunkCacheBytes = qint64(256) << 20;

class ChunkCache {
public:
    /// Uses `folder` (made when missing). Leftovers of writes that a killed process left are removed.
    explicit ChunkCache(QString folder, qint64 limitBytes = kDefaultChunkCacheBytes);

    static ChunkKey keyOf(QByteArrayView dictionary, QByteArrayView data, bool last);

    /// The piece kept for `key`, when there is one and it passes the checks. Thread-safe.
    std::optional<QByteArray> find(const ChunkKey &key);
    /// Keeps `piece` for `key`; a failure is ignored. Thread-safe.
    void store(const ChunkKey &key, const QByteArray &piece);

    /// Removes entries, the oldest first and those this object did not use before the others,
    /// until the folder holds at most the limit.
    void trim();

    /// Removes what this object added (entries, and the folders it made), for a backup that
    /// failed: a failure leaves the disk as it found it.
    void discardAdded();

    /// The file that holds (or would hold) the entry of `key`.
    QString entryPath(const ChunkKey &key) const;

    qint64 hits() const { return hits_; }
    qint64 misses() const { return misses_; }

private:
    void markUsed(const ChunkKey &key);

    QString folder_;
    qint64 limitBytes_;
    bool usable_ = false;
    std::mutex mutex_;
    QSet<QString> used_;
    QStringList added_;
    QStringList madeFolders_;  // innermost first
    std::atomic<qint64> hits_{0};
    std::atomic<qint64> misses_{0};
};

namespace detail {
/// Test hook of the crash tests: the process kills itself at the `step`-th point of the cache's
/// writes (each entry counts two: written under its temporary name, then renamed); 0 switches off.
void crashAtCacheStep(long long step);
}  // namespace detail

}  // namespace vatrix::backup
