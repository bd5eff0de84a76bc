#include "backup/chunk_cache.h"

#include "core/dbf/os_file.h"
#include "core/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace vatrix::backup {
namespace {

constexpr char kMagic[4] = {'V', 'X', 'C', '1'};
constexpr qsizetype kHeaderBytes = 4 + 32 + 4 + 32;  // magic, key, piece length, piece hash
const QString kEntrySuffix = QStringLiteral(".chunk");

std::atomic<long long> g_crashAt{0};
std::atomic<long long> g_steps{0};

void crashPoint()
{
    const long long at = g_crashAt.load(std::memory_order_relaxed);
    if (at > 0 && ++g_steps == at)
        dbf::detail::killThisProcess();
}

void hashInit(crypto_generichash_state *state)
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        qFatal("libsodium cannot start");
    crypto_generichash_init(state, nullptr, 0, 32);
}

void hashUpdate(crypto_generichash_state *state, QByteArrayView bytes)
{
    crypto_generichash_update(state, reinterpret_cast<const unsigned char *>(bytes.data()), size_t(bytes.size()));
}

void hashLength(crypto_generichash_state *state, qint64 length)
{
    char le[8];
    qToLittleEndian<qint64>(length, le);
    hashUpdate(state, QByteArrayView(le, 8));
}

ChunkKey hashFinal(crypto_generichash_state *state)
{
    ChunkKey key;
    crypto_generichash_final(state, key.data(), key.size());
    return key;
}

ChunkKey pieceHash(QByteArrayView piece)
{
    crypto_generichash_state state;
    hashInit(&state);
    hashUpdate(&state, piece);
    return hashFinal(&state);
}

QByteArrayView view(const ChunkKey &key) { return QByteArrayView(reinterpret_cast<const char *>(key.data()), 32); }

}  // namespace

namespace detail {
void crashAtCacheStep(long long step)
{
    g_steps.store(0);
    g_crashAt.store(step);
}
}  // namespace detail

ChunkCache::ChunkCache(QString folder, qint64 limitBytes) : folder_(std::move(folder)), limitBytes_(limitBytes)
{
    if (!folder_.isEmpty()) {
        for (QString f = QDir::cleanPath(QFileInfo(folder_).absoluteFilePath()); !QFileInfo::exists(f);
             f = QFileInfo(f).absolutePath())
            madeFolders_.append(f);
    }
    usable_ = !folder_.isEmpty() && QDir().mkpath(folder_);
    if (usable_)
        removeLeftoversOfEndedProcesses(folder_, {QStringLiteral("*.tmp")});
}

ChunkKey ChunkCache::keyOf(QByteArrayView dictionary, QByteArrayView data, bool last)
{
    // The format of the pieces (level 9, raw deflate, sync flush) is part of what they depend on.
    crypto_generichash_state state;
    hashInit(&state);
    hashUpdate(&state, "vatrix chunk: deflate 9, window 15, memory 8, sync flush\n");
    hashUpdate(&state, last ? "last" : "more");
    hashLength(&state, dictionary.size());
    hashUpdate(&state, dictionary);
    hashLength(&state, data.size());
    hashUpdate(&state, data);
    return hashFinal(&state);
}

QString ChunkCache::entryPath(const ChunkKey &key) const
{
    return folder_ + u'/' + QString::fromLatin1(view(key).toByteArray().toHex()) + kEntrySuffix;
}

void ChunkCache::markUsed(const ChunkKey &key)
{
    std::lock_guard lock(mutex_);
    used_.insert(QFileInfo(entryPath(key)).fileName());
}

std::optional<QByteArray> ChunkCache::find(const ChunkKey &key)
{
    if (!usable_)
        return std::nullopt;
    QFile file(entryPath(key));
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (bytes.size() >= kHeaderBytes && memcmp(bytes.constData(), kMagic, 4) == 0
        && QByteArrayView(bytes).sliced(4, 32) == view(key)
        && qFromLittleEndian<quint32>(bytes.constData() + 36) == quint32(bytes.size() - kHeaderBytes)
        && QByteArrayView(bytes).sliced(40, 32) == view(pieceHash(QByteArrayView(bytes).sliced(kHeaderBytes)))) {
        ++hits_;
        markUsed(key);
        return bytes.sliced(kHeaderBytes);
    }
    ++misses_;
    return std::nullopt;
}

void ChunkCache::store(const ChunkKey &key, const QByteArray &piece)
{
    if (!usable_)
        return;
    QByteArray bytes;
    bytes.reserve(kHeaderBytes + piece.size());
    bytes.append(kMagic, 4);
    bytes.append(view(key));
    char length[4];
    qToLittleEndian<quint32>(quint32(piece.size()), length);
    bytes.append(length, 4);
    bytes.append(view(pieceHash(piece)));
    bytes.append(piece);

    const QString path = entryPath(key);
    const QString temporary = path + u'.' + processTag()
                              + QString::number(QRandomGenerator::global()->bounded(1000000)) + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    crashPoint();
    // rename() does not replace on every system: a damaged entry of that name goes first.
    if (!written || (QFileInfo::exists(path) && !QFile::remove(path)) || !QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        return;
    }
    crashPoint();
    markUsed(key);
    std::lock_guard lock(mutex_);
    added_.append(path);
}

void ChunkCache::discardAdded()
{
    std::lock_guard lock(mutex_);
    for (const QString &path : std::as_const(added_))
        QFile::remove(path);
    added_.clear();
    for (const QString &folder : std::as_const(madeFolders_))
        QDir().rmdir(folder);
}

void ChunkCache::trim()
{
    if (!usable_)
        return;
    QFileInfoList entries = QDir(folder_).entryInfoList({u'*' + kEntrySuffix}, QDir::Files | QDir::Hidden);
    qint64 total = 0;
    for (const QFileInfo &e : entries)
        total += e.size();
    if (total <= limitBytes_)
        return;
    std::lock_guard lock(mutex_);
    // Unused entries go first, then the oldest.
    std::stable_sort(entries.begin(), entries.end(), [&](const QFileInfo &a, const QFileInfo &b) {
        const bool aUsed = used_.contains(a.fileName());
        const bool bUsed = used_.contains(b.fileName());
        if (aUsed != bUsed)
            return !aUsed;
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &e : entries) {
        if (total <= limitBytes_)
            break;
        if (QFile::remove(e.filePath()))
            total -= e.size();
    }
}

}  // namespace vatrix::backup
