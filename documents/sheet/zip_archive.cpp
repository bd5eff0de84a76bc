/*
 * Holds a zip package in memory as a list of entries, each with its inflated bytes and its
 * compressed bytes. Reading finds the directory at the end of the file, walks it, and for each
 * record follows the offset to the local header, inflates the data and checks it. Replacing an
 * entry's data recompresses that entry at once, so writing only joins compressed bytes to freshly
 * built headers. Entries keep their order throughout, and new ones go last. A failed read leaves
 * an error text and no entries.
 */
#include "documents/sheet/zip_archive.h"

#include "documents/sheet/byte_reader.h"

#include <zlib.h>

namespace vatrix::sheet {

namespace {

// Succeeds only if the stream ends exactly at the expected size. The buffer has that size, so a
// longer stream runs out of room before its end, and a shorter one fails the total_out test.
bool inflateRaw(const QByteArray &in, qint64 expected, QByteArray *out)
{
    out->resize(expected);
    z_stream z{};
    // Negative window bits select raw deflate, the form zip uses, without the zlib header and
    // trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef *>(out->data());
    z.avail_out = uInt(expected);
    const int rc = inflate(&z, Z_FINISH);
    const bool ok = rc == Z_STREAM_END && z.total_out == uLong(expected);
    inflateEnd(&z);
    return ok;
}

QByteArray deflateRaw(const QByteArray &in)
{
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size for these settings, so the single Z_FINISH call below
    // has enough room. It needs the initialised stream.
    QByteArray out(int(deflateBound(&z, uLong(in.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

quint32 crcOf(const QByteArray &data)
{
    return quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

}  // namespace

// Returns false so that read() can report and leave in one statement; entries read before the
// failure are dropped.
bool ZipArchive::fail(const QString &message)
{
    m_error = message;
    m_entries.clear();
    return false;
}

bool ZipArchive::read(const QByteArray &file)
{
    m_entries.clear();
    // The end-of-central-directory record sits in the last 22 + 65535 bytes.
    qsizetype eocd = -1;
    // Searching backwards finds the last signature first. A file under 22 bytes never enters the
    // loop.
    for (qsizetype p = file.size() - 22; p >= 0 && p >= file.size() - 22 - 65535; --p)
        if (getU32(file, p) == 0x06054b50) {
            eocd = p;
            break;
        }
    if (eocd < 0)
        return fail(QStringLiteral("the zip directory is missing (not a zip file, or truncated)"));
    const quint16 count = getU16(file, eocd + 10);
    const quint32 dirSize = getU32(file, eocd + 12);
    const quint32 dirOffset = getU32(file, eocd + 16);
    if (count == 0xFFFF || dirOffset == 0xFFFFFFFF)
        return fail(QStringLiteral("ZIP64 archives are not supported"));
    // The sum is made in 64 bits because it could wrap in 32: 0xFFFFFFF0 + 0x20 would become 0x10
    // and pass.
    if (quint64(dirOffset) + dirSize > quint64(eocd))
        return fail(QStringLiteral("the zip directory is damaged"));
    ByteReader dir(file.constData() + dirOffset, dirSize);
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        if (dir.u32() != 0x02014b50)
            return fail(QStringLiteral("the zip directory is damaged"));
        dir.skip(4);
        Entry e;
        e.flags = dir.u16();
        e.method = dir.u16();
        e.time = dir.u16();
        e.date = dir.u16();
        e.crc = dir.u32();
        const quint32 csize = dir.u32();
        const quint32 usize = dir.u32();
        const quint16 nameLen = dir.u16(), extraLen = dir.u16(), commentLen = dir.u16();
        dir.skip(8);
        const quint32 local = dir.u32();
        e.rawName = dir.bytes(nameLen);
        dir.skip(qsizetype(extraLen) + commentLen);
        if (!dir.ok())
            return fail(QStringLiteral("the zip directory is damaged"));
        e.name = QString::fromUtf8(e.rawName);
        if (e.flags & 0x0001)
            return fail(QStringLiteral("the zip entry \"%1\" is encrypted").arg(e.name));
        if (e.method != 0 && e.method != 8)
            return fail(QStringLiteral("the zip entry \"%1\" uses an unsupported compression").arg(e.name));
        if (csize == 0xFFFFFFFF || usize == 0xFFFFFFFF)
            return fail(QStringLiteral("ZIP64 archives are not supported"));
        // Both limits are tested on the declared size, before inflateRaw allocates a buffer of
        // that size.
        total += usize;
        if (usize > MaxEntrySize || total > MaxTotalSize)
            return fail(QStringLiteral("the zip entry \"%1\" is too large").arg(e.name));
        if (quint64(local) + 30 > quint64(file.size()) || getU32(file, local) != 0x04034b50)
            return fail(QStringLiteral("the zip entry \"%1\" is damaged").arg(e.name));
        // The local header has its own name and extra lengths, which can differ from the
        // directory's. With local = 100, a 19-byte name and no extra field, the data starts at
        // 149.
        const quint64 start = quint64(local) + 30 + getU16(file, local + 26) + getU16(file, local + 28);
        if (start + csize > quint64(file.size()))
            return fail(QStringLiteral("the zip entry \"%1\" is truncated").arg(e.name));
        e.compressed = file.mid(qsizetype(start), csize);
        if (e.method == 0) {
            if (csize != usize)
                return fail(QStringLiteral("the zip entry \"%1\" is damaged").arg(e.name));
            e.data = e.compressed;
        } else if (!inflateRaw(e.compressed, usize, &e.data)) {
            return fail(QStringLiteral("the zip entry \"%1\" cannot be decompressed").arg(e.name));
        }
        if (crcOf(e.data) != e.crc)
            return fail(QStringLiteral("the zip entry \"%1\" fails its checksum").arg(e.name));
        e.flags &= ~0x0008;  // sizes go into the local header when written again
        m_entries.append(e);
    }
    return true;
}

QStringList ZipArchive::names() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.name;
    return out;
}

// Names match exactly, including case; with duplicates the first entry wins.
int ZipArchive::indexOf(const QString &name) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name)
            return i;
    return -1;
}

QByteArray ZipArchive::data(const QString &name) const
{
    const int i = indexOf(name);
    return i < 0 ? QByteArray() : m_entries[i].data;
}

void ZipArchive::setData(const QString &name, const QByteArray &data)
{
    int i = indexOf(name);
    if (i < 0) {
        Entry e;
        e.name = name;
        e.rawName = name.toUtf8();
        e.flags = 0x0800;  // UTF-8 names
        m_entries.append(e);
        i = int(m_entries.size() - 1);
    }
    // Taken after the append, which may move the list's storage.
    Entry &e = m_entries[i];
    // Setting identical data keeps the original compressed bytes. A new entry has null compressed
    // bytes, so it is still deflated even when its data is empty.
    if (e.data == data && !e.compressed.isNull())
        return;
    e.data = data;
    e.method = 8;
    e.crc = crcOf(data);
    e.compressed = deflateRaw(data);
    e.changed = true;
}

bool ZipArchive::write(QByteArray *file) const
{
    QByteArray out, dir;
    for (const Entry &e : m_entries) {
        const quint32 offset = quint32(out.size());
        // These fields have the same layout in the local header and the directory record. The
        // closing zero is the extra field length, so extra fields from the source file are not
        // carried over.
        auto common = [&](QByteArray &b) {
            putU16(b, 20);
            putU16(b, e.flags);
            putU16(b, e.method);
            putU16(b, e.time);
            putU16(b, e.date);
            putU32(b, e.crc);
            putU32(b, quint32(e.compressed.size()));
            putU32(b, quint32(e.data.size()));
            putU16(b, quint16(e.rawName.size()));
            putU16(b, 0);
        };
        putU32(out, 0x04034b50);
        common(out);
        out += e.rawName;
        out += e.compressed;
        putU32(dir, 0x02014b50);
        putU16(dir, 20);
        common(dir);
        putU16(dir, 0);
        putU16(dir, 0);
        putU16(dir, 0);
        putU32(dir, 0);
        putU32(dir, offset);
        dir += e.rawName;
        // Tested after each entry, so the next offset and the directory offset fit in 32 bits. On
        // failure the caller's buffer is untouched.
        if (out.size() > 0x7FFFFFFF) {
            const_cast<ZipArchive *>(this)->m_error = QStringLiteral("the package is too large");
            return false;
        }
    }
    const quint32 dirOffset = quint32(out.size());
    out += dir;
    putU32(out, 0x06054b50);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, quint16(m_entries.size()));
    putU16(out, quint16(m_entries.size()));
    putU32(out, quint32(dir.size()));
    putU32(out, dirOffset);
    putU16(out, 0);
    *file = out;
    return true;
}

}  // namespace vatrix::sheet
