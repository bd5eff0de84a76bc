#pragma once
// .VRX archives put together by hand, entry by entry, for the tests of what verify and restore
// refuse: a count, then for each file its name, its size and its zlib stream.

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

namespace vatrix::cli::testing {

inline QByteArray le32(qint64 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(value), bytes.data());
    return bytes;
}

/// One entry of an archive: `name` holding `content`.
inline QByteArray archiveEntry(const QByteArray &name, const QByteArray &content)
{
    uLongf length = compressBound(content.size());
    QByteArray stream(qsizetype(length), '\0');
    compress2(reinterpret_cast<Bytef *>(stream.data()), &length, reinterpret_cast<const Bytef *>(content.constData()),
              content.size(), 9);
    stream.truncate(qsizetype(length));
    return le32(name.size()) + name + le32(content.size()) + stream;
}

}  // namespace vatrix::cli::testing
