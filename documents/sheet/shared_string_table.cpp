/*
 * Parses a shared string table into entries, or builds one use by use and writes it back as SST,
 * CONTINUE and EXTSST records. While building, add() finds equal strings through a hash and a
 * chain of indexes, both stored plus one so that 0 can mean none. Building starts from an empty
 * table, because an index must mean the same entry in m_entries and m_nextSame.
 */
#include "documents/sheet/shared_string_table.h"

#include "documents/sheet/byte_reader.h"

namespace vatrix::sheet {

bool SharedStringTable::read(const QList<Record> &records, qsizetype index, QString *error)
{
    m_entries.clear();
    m_firstByText.clear();
    m_nextSame.clear();
    ContinuedReader in(records, index);
    // The first count is the number of uses, which parsing does not need.
    in.u32();
    const quint32 unique = in.u32();
    // every string takes at least three bytes, which bounds a damaged count
    if (!in.ok() || quint64(unique) * 3 > quint64(in.size())) {
        *error = QStringLiteral("the shared string table is damaged");
        return false;
    }
    m_entries.reserve(unique);
    for (quint32 i = 0; i < unique; ++i) {
        Entry e;
        e.text = in.richString(&e.runs);
        if (!in.ok()) {
            *error = QStringLiteral("the shared string table is damaged");
            return false;
        }
        m_entries.append(e);
    }
    return true;
}

quint32 SharedStringTable::add(const QString &text, const QByteArray &runs)
{
    ++m_uses;
    const quint32 index = quint32(m_entries.size());
    quint32 &first = m_firstByText[text];  // one hash lookup per use
    if (first == 0) {
        first = index + 1;
    } else {
        // Walks the entries that share this text until the runs match too. At the end of the chain
        // the last entry is linked to the index the new one is about to get.
        for (quint32 i = first - 1;; i = m_nextSame[i] - 1) {
            if (m_entries[i].runs == runs)
                return i;
            if (m_nextSame[i] == 0) {
                m_nextSame[i] = index + 1;
                break;
            }
        }
    }
    m_entries.append(Entry{text, runs});
    m_nextSame.append(0);
    return index;
}

void SharedStringTable::reserve(qsizetype count)
{
    m_entries.reserve(m_entries.size() + count);
    m_nextSame.reserve(m_nextSame.size() + count);
    m_firstByText.reserve(m_firstByText.size() + count);
}

QByteArray SharedStringTable::write(qsizetype streamOffset) const
{
    QByteArray out;
    writeInto(out, streamOffset);
    return out;
}

void SharedStringTable::appendTo(QByteArray &stream) const
{
    writeInto(stream, 0);
}

void SharedStringTable::writeInto(QByteArray &out, qsizetype outOffset) const
{
    constexpr qsizetype Max = biff::MaxRecordData;
    QByteArray rec;
    quint16 opcode = biff::Sst;
    auto flush = [&] {
        putU16(out, opcode);
        putU16(out, quint16(rec.size()));
        out.append(rec);
        rec.clear();
        opcode = biff::Continue;
    };
    putU32(rec, m_uses);
    putU32(rec, quint32(m_entries.size()));

    const qsizetype n = m_entries.size();
    // Rounds up so that the index has at most 1024 buckets: 10000 strings give 10 per bucket, thus
    // 1000 buckets.
    const int perBucket = int(qMax<qsizetype>(8, (n + 1023) / 1024));
    QByteArray extSst;
    putU16(extSst, perBucket);

    for (qsizetype i = 0; i < n; ++i) {
        const Entry &e = m_entries[i];
        bool wide = false;
        for (QChar c : e.text)
            wide = wide || c.unicode() > 0xFF;
        const int width = wide ? 2 : 1;
        const qsizetype header = 3 + (e.runs.isEmpty() ? 0 : 2);
        // The string's header and its first character must share a record; with 4 bytes left, a
        // plain one-byte text still fits (3 + 1), a wide one (3 + 2) does not.
        if (Max - rec.size() < header + (e.text.isEmpty() ? 0 : width))
            flush();
        if (i % perBucket == 0) {
            // The pending record is not in `out` yet, so its 4-byte header and the data collected
            // so far are added to get the string's place in the stream.
            putU32(extSst, quint32(outOffset + out.size() + 4 + rec.size()));
            putU16(extSst, quint16(4 + rec.size()));
            putU16(extSst, 0);
        }
        putU16(rec, quint16(e.text.size()));
        putU8(rec, (wide ? 1 : 0) | (e.runs.isEmpty() ? 0 : 0x08));
        if (!e.runs.isEmpty())
            putU16(rec, quint16(e.runs.size() / 4));
        for (qsizetype at = 0; at < e.text.size();) {
            qsizetype room = (Max - rec.size()) / width;
            if (room == 0) {
                flush();
                // Text carried on in a CONTINUE record starts with a new width flag, which also
                // takes one byte of the room.
                putU8(rec, wide ? 1 : 0);
                room = (Max - rec.size()) / width;
            }
            const qsizetype take = qMin(room, e.text.size() - at);
            for (qsizetype k = 0; k < take; ++k) {
                if (wide)
                    putU16(rec, e.text[at + k].unicode());
                else
                    putU8(rec, e.text[at + k].unicode());
            }
            at += take;
        }
        for (qsizetype r = 0; r + 4 <= e.runs.size(); r += 4) {
            // A formatting run is never split, and unlike text it continues without a flag byte.
            if (Max - rec.size() < 4)
                flush();
            rec.append(e.runs.constData() + r, 4);
        }
    }
    flush();
    appendRecord(out, biff::ExtSst, extSst);
}

}  // namespace vatrix::sheet
