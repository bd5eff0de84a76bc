/*
 * Loads an OLE2 compound file into a list of directory entries with their stream data, and lays
 * such a list out as a new file. Entries link to one another by their index in that list, so both
 * directions keep them in place. Reading goes from the header to the allocation table, the
 * directory, the mini stream and then the streams, since each step needs the ones before it.
 * Writing fixes the sector numbers first and then emits the parts in that same order. Failures
 * leave a message in m_error.
 */
#include "documents/sheet/compound_file.h"

#include "documents/sheet/byte_reader.h"

#include <QSet>

#include <algorithm>

namespace vatrix::sheet {

namespace {

// The first four values appear in allocation tables in place of a next sector number. NoStream has
// the same bits as FreeSect but stands in directory links, where it means no entry.
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
constexpr int EntrySize = 128;
constexpr quint32 MiniCutoff = 4096;
constexpr int MiniSectorSize = 64;
const char Signature[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                           char(0xA1), char(0xB1), char(0x1A), char(0xE1)};

// The CFB ordering of sibling names: shorter first, then by upper-case code units.
bool nameLess(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

}  // namespace

bool CompoundFile::hasSignature(const QByteArray &file)
{
    // The size test comes first because the comparison reads eight bytes.
    return file.size() >= 8 && std::equal(Signature, Signature + 8, file.constData());
}

bool CompoundFile::fail(const QString &message)
{
    m_error = message;
    return false;
}

void CompoundFile::clear()
{
    // Leaves just the root, at index 0 and with type 5, which is where addStream() hangs the tree
    // and what write() insists on.
    m_entries.clear();
    Entry root;
    root.name = QStringLiteral("Root Entry");
    root.type = 5;
    m_entries.append(root);
}

// Entries are appended while the directory is decoded and get their data last, so the contents are
// complete only after true is returned.
bool CompoundFile::read(const QByteArray &file)
{
    m_entries.clear();
    if (file.size() > MaxFileSize)
        return fail(QStringLiteral("the file is too large"));
    // The header takes 512 bytes: 0x4C + 4 * 109 = 512, so the unchecked getU32() calls on its
    // sector table stay inside the file.
    if (file.size() < 512 || !hasSignature(file))
        return fail(QStringLiteral("not an OLE2 compound file"));
    ByteReader h(file);
    h.seek(0x1A);
    const quint16 major = h.u16();
    const quint16 byteOrder = h.u16();
    const quint16 sectorShift = h.u16();
    const quint16 miniShift = h.u16();
    h.seek(0x2C);
    const quint32 numFat = h.u32();
    const quint32 firstDir = h.u32();
    h.u32();
    const quint32 cutoff = h.u32();
    const quint32 firstMiniFat = h.u32();
    h.u32();
    const quint32 firstDifat = h.u32();
    const quint32 numDifat = h.u32();
    if (byteOrder != 0xFFFE || !((major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12))
        || miniShift != 6 || cutoff != MiniCutoff)
        return fail(QStringLiteral("the compound file header is damaged"));

    const qint64 sectorSize = qint64(1) << sectorShift;
    // Counts the sectors after the header, rounding up for a short last one: 1300 bytes in
    // 512-byte sectors give 1299 / 512 = 2. The count later bounds sector numbers and chain
    // lengths, and here the size of the table to reserve.
    const qint64 sectorCount = (file.size() - sectorSize + sectorSize - 1) / sectorSize;
    if (sectorCount <= 0 || numFat == 0 || numFat > quint64(sectorCount))
        return fail(QStringLiteral("the compound file header is damaged"));
    auto sectorData = [&](quint32 sector) -> QByteArray {
        // Sector 0 follows the header, which takes up one whole sector of the file's own size,
        // hence the + 1.
        const qint64 at = (qint64(sector) + 1) * sectorSize;
        QByteArray out = file.mid(at, sectorSize);
        out.resize(sectorSize, '\0');  // a short last sector reads as zeros
        return out;
    };

    // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
    QList<quint32> fatSectors;
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < numFat; ++i)
        fatSectors.append(getU32(file, 0x4C + 4 * i));
    quint32 difat = firstDifat;
    for (quint32 n = 0; quint32(fatSectors.size()) < numFat; ++n) {
        // Counting n against numDifat also ends a chain that links back to itself.
        if (n >= numDifat || difat >= quint64(sectorCount))
            return fail(QStringLiteral("the compound file allocation table is damaged"));
        const QByteArray d = sectorData(difat);
        // The last word of a DIFAT sector links to the next one, so a 512-byte sector lists 127
        // table sectors rather than 128.
        const int perSector = int(sectorSize / 4) - 1;
        for (int i = 0; i < perSector && quint32(fatSectors.size()) < numFat; ++i)
            fatSectors.append(getU32(d, 4 * i));
        difat = getU32(d, 4 * perSector);
    }
    QList<quint32> fat;
    fat.reserve(qsizetype(numFat) * sectorSize / 4);
    for (quint32 s : fatSectors) {
        if (s >= quint64(sectorCount))
            return fail(QStringLiteral("the compound file allocation table is damaged"));
        const QByteArray d = sectorData(s);
        for (int i = 0; i < sectorSize / 4; ++i)
            fat.append(getU32(d, 4 * i));
    }

    // A chain must stay inside the file and the table and must not loop.
    auto chain = [&](quint32 start, const QList<quint32> &table, qint64 limit, QList<quint32> *out) {
        out->clear();
        for (quint32 s = start; s != EndOfChain;) {
            // A list already as long as the sector count means some sector would come twice. The
            // free and table markers are larger than the table's indexes and fail here too. A
            // start of EndOfChain is a valid, empty chain.
            if (s >= quint64(table.size()) || s >= quint64(limit) || out->size() >= limit)
                return false;
            out->append(s);
            s = table[s];
        }
        return true;
    };
    auto readChain = [&](quint32 start, QByteArray *out) {
        QList<quint32> sectors;
        if (!chain(start, fat, sectorCount, &sectors))
            return false;
        out->clear();
        out->reserve(sectors.size() * sectorSize);
        for (quint32 s : sectors)
            out->append(sectorData(s));
        return true;
    };

    QByteArray dir;
    // An empty directory is refused because entry 0 is used below without another check. One
    // sector holds at least 512 / 128 = 4 entries.
    if (!readChain(firstDir, &dir) || dir.isEmpty())
        return fail(QStringLiteral("the compound file directory is damaged"));
    const int entryCount = int(dir.size() / EntrySize);
    QList<quint32> starts;
    QList<qsizetype> sizes;
    for (int i = 0; i < entryCount; ++i) {
        // The reads below follow the 128-byte layout in order, so adding or dropping one shifts
        // the fields after it.
        ByteReader e(dir.constData() + qsizetype(i) * EntrySize, EntrySize);
        Entry entry;
        QByteArray nameBytes = e.bytes(64);
        const quint16 nameLen = e.u16();
        entry.type = e.u8();
        entry.color = e.u8();
        entry.left = e.u32();
        entry.right = e.u32();
        entry.child = e.u32();
        entry.clsid = e.bytes(16);
        entry.stateBits = e.u32();
        entry.times = e.bytes(16);
        const quint32 start = e.u32();
        quint64 size = e.u64();
        // In version 3 files just the low half of the size counts; the high half may hold
        // leftovers.
        if (major == 3)
            size &= 0xFFFFFFFFu;
        if (entry.type != 0 && entry.type != 1 && entry.type != 2 && entry.type != 5)
            return fail(QStringLiteral("the compound file directory is damaged"));
        if (entry.type != 0) {
            if (nameLen > 64 || nameLen % 2 != 0)
                return fail(QStringLiteral("the compound file directory is damaged"));
            // The stored length is in bytes and includes the closing null: "Root Entry" has 22,
            // giving 22 / 2 - 1 = 10 characters. A length of 0 would give -1, hence the qMax.
            const int chars = qMax(0, nameLen / 2 - 1);
            entry.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(nameBytes.constData()), chars);
            // fromUtf16 reads host order; the file is little-endian like every host we build for
            Q_STATIC_ASSERT(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        }
        // Later code can index by these links once NoStream is ruled out. Loops among them are not
        // detected here; rootChildren() handles those.
        for (quint32 link : {entry.left, entry.right, entry.child})
            if (link != NoStream && link >= quint32(entryCount))
                return fail(QStringLiteral("the compound file directory is damaged"));
        // Entry 0 must be the root and no other entry may be one.
        if ((i == 0) != (entry.type == 5))
            return fail(QStringLiteral("the compound file directory is damaged"));
        if ((entry.type == 2 || entry.type == 5) && size > quint64(file.size()))
            return fail(QStringLiteral("a stream of the compound file is longer than the file"));
        m_entries.append(entry);
        starts.append(start);
        // Starts and sizes run parallel to m_entries, so a value is added for storages and unused
        // entries as well.
        sizes.append(entry.type == 2 || entry.type == 5 ? qsizetype(size) : 0);
    }

    QByteArray miniStream;
    // The root's own chain holds the mini stream, the shared space from which the small streams
    // are cut, so it has to be loaded before them.
    if (sizes[0] > 0) {
        if (!readChain(starts[0], &miniStream) || miniStream.size() < sizes[0])
            return fail(QStringLiteral("the compound file mini stream is damaged"));
        miniStream.truncate(sizes[0]);
    }
    QList<quint32> miniFat;
    if (firstMiniFat != EndOfChain && firstMiniFat != FreeSect) {
        QByteArray mf;
        if (!readChain(firstMiniFat, &mf))
            return fail(QStringLiteral("the compound file mini allocation table is damaged"));
        for (qsizetype i = 0; i + 4 <= mf.size(); i += 4)
            miniFat.append(getU32(mf, i));
    }

    for (int i = 1; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        if (entry.type != 2)
            continue;
        const qsizetype size = sizes[i];
        QByteArray data;
        // An empty stream has no sectors, so its start is not looked at.
        if (size == 0) {
        } else if (quint64(size) < MiniCutoff) {
            QList<quint32> sectors;
            // Rounded up for a partial last mini sector: 100 bytes give 100 / 64 + 1 = 2. If the
            // chain then yields too few bytes, the size test below refuses the stream.
            const qint64 miniCount = miniStream.size() / MiniSectorSize + 1;
            if (!chain(starts[i], miniFat, miniCount, &sectors))
                return fail(QStringLiteral("the compound file mini allocation table is damaged"));
            for (quint32 s : sectors)
                data.append(miniStream.mid(qsizetype(s) * MiniSectorSize, MiniSectorSize));
        } else if (!readChain(starts[i], &data)) {
            return fail(QStringLiteral("the stream \"%1\" of the compound file is damaged").arg(entry.name));
        }
        if (data.size() < size)
            return fail(QStringLiteral("the stream \"%1\" of the compound file is truncated").arg(entry.name));
        // Chains cover whole sectors, so the padding after the real end is cut off.
        data.truncate(size);
        entry.data = data;
    }
    return true;
}

// Follows the sibling links from the root's child and does not enter an entry's own child, so what
// lies inside a storage is not listed. The result is in walking order, not sorted by name.
QList<quint32> CompoundFile::rootChildren() const
{
    QList<quint32> children;
    if (m_entries.isEmpty())
        return children;
    QList<quint32> stack{m_entries[0].child};
    QSet<quint32> seen;  // a damaged tree may link back to itself
    while (!stack.isEmpty()) {
        const quint32 i = stack.takeLast();
        if (i == NoStream || i >= quint32(m_entries.size()) || seen.contains(i))
            continue;
        seen.insert(i);
        children.append(i);
        stack.append(m_entries[i].left);
        stack.append(m_entries[i].right);
    }
    return children;
}

// The result is an index into m_entries and may be a storage as well as a stream.
int CompoundFile::find(const QString &name) const
{
    for (quint32 i : rootChildren())
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int CompoundFile::addStream(const QString &name, const QByteArray &data)
{
    if (m_entries.isEmpty())
        clear();
    // Add the new entry to the root's children and rebuild a balanced tree of them.
    QList<quint32> children = rootChildren();
    Entry e;
    e.name = name;
    e.type = 2;
    e.data = data;
    m_entries.append(e);
    // The new entry is not linked into the tree yet, so the walk above could not find it.
    // Appending it to m_entries leaves the indexes of existing entries valid.
    children.append(quint32(m_entries.size() - 1));
    std::sort(children.begin(), children.end(),
              [&](quint32 a, quint32 b) { return nameLess(m_entries[a].name, m_entries[b].name); });
    // Every node black: readers only rely on the ordering.
    auto build = [&](auto &&self, qsizetype lo, qsizetype hi) -> quint32 {
        if (lo >= hi)
            return NoStream;
        // The middle of the sorted range becomes the parent: with three children, number 1 gets 0
        // on its left and 2 on its right. An entry's own child link is untouched, so storages keep
        // their contents.
        const qsizetype mid = (lo + hi) / 2;
        Entry &node = m_entries[children[mid]];
        node.color = 1;
        node.left = self(self, lo, mid);
        node.right = self(self, mid + 1, hi);
        return children[mid];
    };
    m_entries[0].child = build(build, 0, children.size());
    return int(m_entries.size() - 1);
}

bool CompoundFile::write(QByteArray *out) const
{
    QByteArray file;
    const bool written = write([&file](const char *data, qsizetype size) {
        file.append(data, size);
        return true;
    });
    // The caller's array is replaced only after the whole file was made.
    if (written)
        *out = file;
    return written;
}

// The sink gets the file piece by piece from the start, so it may already hold a part when false
// is returned.
bool CompoundFile::write(const Sink &sink) const
{
    constexpr int SectorSize = 512;
    if (m_entries.isEmpty() || m_entries[0].type != 5)
        return const_cast<CompoundFile *>(this)->fail(QStringLiteral("the compound file has no root"));
    const int n = int(m_entries.size());

    // Empty streams keep these defaults: no chain and size 0.
    QList<quint32> starts(n, EndOfChain);
    QList<quint32> sizes(n, 0);
    QByteArray miniStream;
    QList<quint32> miniFat;
    QList<int> big;
    for (int i = 1; i < n; ++i) {
        const Entry &e = m_entries[i];
        if (e.type != 2)
            continue;
        if (e.data.size() > CompoundFile::MaxFileSize)
            return const_cast<CompoundFile *>(this)->fail(QStringLiteral("a stream is too large"));
        sizes[i] = quint32(e.data.size());
        if (e.data.isEmpty())
            continue;
        if (quint32(e.data.size()) >= MiniCutoff) {
            big.append(i);
            continue;
        }
        const quint32 first = quint32(miniFat.size());
        const int count = int((e.data.size() + MiniSectorSize - 1) / MiniSectorSize);
        // A stream of 100 bytes takes two mini sectors, the first linking to the second, and the
        // second ending the chain. Padding the mini stream to 128 bytes keeps a mini sector's
        // number equal to its place.
        for (int k = 0; k < count; ++k)
            miniFat.append(k + 1 < count ? first + k + 1 : EndOfChain);
        starts[i] = first;
        miniStream.append(e.data);
        miniStream.resize(qsizetype(miniFat.size()) * MiniSectorSize, '\0');
    }

    auto sectorsFor = [](qint64 bytes) { return quint32((bytes + SectorSize - 1) / SectorSize); };
    quint32 next = 0;
    QList<quint32> fat;
    auto allocate = [&](quint32 count) {
        // Relies on fat having exactly `next` entries, so that the links appended here land at the
        // sectors' own indexes. A count of 0 takes nothing and gives EndOfChain.
        const quint32 first = next;
        for (quint32 k = 0; k < count; ++k)
            fat.append(k + 1 < count ? first + k + 1 : EndOfChain);
        next += count;
        return count ? first : EndOfChain;
    };
    // The order of these calls is the order in which the parts must be emitted below.
    for (int i : big)
        starts[i] = allocate(sectorsFor(m_entries[i].data.size()));
    const quint32 miniStreamStart = allocate(sectorsFor(miniStream.size()));
    const quint32 miniFatCount = sectorsFor(qint64(miniFat.size()) * 4);
    const quint32 miniFatStart = allocate(miniFatCount);
    const quint32 dirCount = sectorsFor(qint64(n) * EntrySize);
    const quint32 dirStart = allocate(dirCount);

    quint32 fatCount = 1, difatCount = 0;
    for (;;) {
        // The table must also cover its own sectors and the DIFAT's, so it grows until it fits.
        // With 127 other sectors one table sector is enough (128 entries); with 128 it takes two.
        // The 110th table sector brings the first DIFAT sector.
        difatCount = fatCount > 109 ? (fatCount - 109 + 126) / 127 : 0;
        if (quint64(next) + fatCount + difatCount <= quint64(fatCount) * (SectorSize / 4))
            break;
        ++fatCount;
    }
    const quint32 fatStart = next;
    for (quint32 k = 0; k < fatCount; ++k)
        fat.append(FatSect);
    const quint32 difatStart = next + fatCount;
    for (quint32 k = 0; k < difatCount; ++k)
        fat.append(DifSect);
    // Filling up to whole sectors means the table needs no padding when written.
    fat.resize(qsizetype(fatCount) * (SectorSize / 4), FreeSect);

    // The small parts are gathered in `file` and handed over between the streams.
    QByteArray file;
    // Together with file.size() this gives the absolute position, which the sector alignment below
    // depends on.
    qsizetype handed = 0;  // bytes the sink has taken
    auto handOver = [&](const char *data, qsizetype size) {
        if (!sink(data, size))
            return false;
        handed += size;
        return true;
    };
    auto handOverFile = [&] {
        const bool ok = handOver(file.constData(), file.size());
        file.clear();
        return ok;
    };
    const QString sinkFailed = QStringLiteral("the file could not be written");
    // The header adds up to 512 bytes, one sector, with fatCount at 0x2C and the table sector list
    // at 0x4C, where read() expects them.
    file.append(Signature, 8);
    file.append(QByteArray(16, '\0'));
    putU16(file, 0x3E);
    putU16(file, 3);
    putU16(file, 0xFFFE);
    putU16(file, 9);
    putU16(file, 6);
    file.append(QByteArray(6, '\0'));
    putU32(file, 0);
    putU32(file, fatCount);
    putU32(file, dirStart);
    putU32(file, 0);
    putU32(file, MiniCutoff);
    putU32(file, miniFatCount ? miniFatStart : EndOfChain);
    putU32(file, miniFatCount);
    putU32(file, difatCount ? difatStart : EndOfChain);
    putU32(file, difatCount);
    for (quint32 k = 0; k < 109; ++k)
        putU32(file, k < fatCount ? fatStart + k : FreeSect);

    auto pad = [&] {
        const qsizetype at = handed + file.size();
        // Fills up to the next sector boundary: at 1300 it adds 1536 - 1300 = 236 zeros, and on a
        // boundary none.
        file.append(QByteArray((at + SectorSize - 1) / SectorSize * SectorSize - at, '\0'));
    };
    for (int i : big) {
        // What has gathered, the header or the last padding, must go out before the stream. The
        // stream's data then goes to the sink directly, without a copy in `file`.
        if (!handOverFile() || !handOver(m_entries[i].data.constData(), m_entries[i].data.size()))
            return const_cast<CompoundFile *>(this)->fail(sinkFailed);
        pad();
    }
    file.append(miniStream);
    pad();
    for (quint32 v : miniFat)
        putU32(file, v);
    // Unused mini table slots are marked free, since a zero would read as a link to mini sector 0.
    while ((handed + file.size()) % SectorSize)
        putU32(file, FreeSect);
    for (int i = 0; i < n; ++i) {
        const Entry &e = m_entries[i];
        QByteArray entry;
        if (e.type == 0) {
            // Unused entries are still written, because dropping one would shift the indexes that
            // the links hold.
            entry = QByteArray(EntrySize, '\0');
            setU32(entry, 0x44, NoStream);
            setU32(entry, 0x48, NoStream);
            setU32(entry, 0x4C, NoStream);
        } else {
            // The name field has 64 bytes: 31 characters and the closing null.
            const QString name = e.name.left(31);
            for (QChar c : name)
                putU16(entry, c.unicode());
            entry.resize(64, '\0');
            putU16(entry, (name.size() + 1) * 2);
            putU8(entry, e.type);
            putU8(entry, e.color);
            putU32(entry, e.left);
            putU32(entry, e.right);
            putU32(entry, e.child);
            // Cut or padded to exactly 16 bytes, as are the times, so that the entry comes to 128.
            entry.append(e.clsid.left(16).leftJustified(16, '\0'));
            putU32(entry, e.stateBits);
            entry.append(e.times.left(16).leftJustified(16, '\0'));
            if (e.type == 5) {
                // The root's start and size describe the mini stream, matching how read() finds
                // it.
                putU32(entry, miniStream.isEmpty() ? EndOfChain : miniStreamStart);
                putU32(entry, quint32(miniStream.size()));
            } else {
                putU32(entry, e.type == 2 ? starts[i] : 0);
                putU32(entry, e.type == 2 ? sizes[i] : 0);
            }
            // The high half of the 64-bit size.
            putU32(entry, 0);
        }
        file.append(entry);
    }
    // A sector holds four entries, so a directory of five gets three empty ones.
    while ((handed + file.size()) % SectorSize) {
        QByteArray empty(EntrySize, '\0');
        setU32(empty, 0x44, NoStream);
        setU32(empty, 0x48, NoStream);
        setU32(empty, 0x4C, NoStream);
        file.append(empty);
    }
    for (quint32 v : fat)
        putU32(file, v);
    for (quint32 d = 0; d < difatCount; ++d) {
        for (quint32 k = 0; k < 127; ++k) {
            // Continues after the header's 109: the first DIFAT sector covers numbers 109 to 235,
            // the second starts at 236. The 128th word is the link to the next sector.
            const quint32 index = 109 + d * 127 + k;
            putU32(file, index < fatCount ? fatStart + index : FreeSect);
        }
        putU32(file, d + 1 < difatCount ? difatStart + d + 1 : EndOfChain);
    }
    if (!handOverFile())
        return const_cast<CompoundFile *>(this)->fail(sinkFailed);
    return true;
}

}  // namespace vatrix::sheet
