/*
 * Cuts a workbook stream into records, reads fields and strings out of them, and builds the same
 * structures for writing. readSubstream produces the record list; ContinuedReader joins one record
 * with the Continue records behind it and reads them as one block. Its reads share a position and
 * a failure flag: after a failure they give zeros or empty results, so several fields can be read
 * before one check. For output, putUnicodeString builds payload bytes and appendRecord splits a
 * long payload.
 */
#include "documents/sheet/biff_stream.h"

#include "documents/sheet/byte_reader.h"

namespace vatrix::sheet {

// Collects the records from the BOF at `offset` through its matching EOF, both included; nested
// substreams stay in the same flat list. On failure the list may hold the records read so far.
bool readSubstream(const QByteArray &stream, qsizetype offset, QList<Record> *records, QString *error)
{
    records->clear();
    if (offset < 0 || offset + 4 > stream.size()) {
        *error = QStringLiteral("a sheet starts outside the workbook stream");
        return false;
    }
    int depth = 0;
    qsizetype pos = offset;
    while (pos + 4 <= stream.size()) {
        Record r;
        r.opcode = getU16(stream, pos);
        const quint16 length = getU16(stream, pos + 2);
        // Four header bytes precede the data: at pos 100 with length 10 the data is bytes 104 to
        // 113 and the next record starts at 114.
        if (pos + 4 + length > stream.size()) {
            *error = QStringLiteral("a record runs past the end of the workbook stream");
            return false;
        }
        r.data = stream.mid(pos + 4, length);
        pos += 4 + length;
        // With BOF required first, depth is 1 after the first record and reaches 0 only at the
        // matching EOF.
        if (records->isEmpty() && r.opcode != biff::Bof) {
            *error = QStringLiteral("a substream does not begin with BOF");
            return false;
        }
        if (r.opcode == biff::Bof)
            ++depth;
        else if (r.opcode == biff::Eof)
            --depth;
        records->append(std::move(r));
        if (depth == 0)
            return true;
        if (depth > 8) {
            *error = QStringLiteral("substreams are nested too deep");
            return false;
        }
    }
    *error = QStringLiteral("the workbook stream ends before the end of a substream (no EOF)");
    return false;
}

void appendRecord(QByteArray &out, quint16 opcode, const QByteArray &data)
{
    qsizetype at = 0;
    // The test comes last so that empty data still yields one record of length 0.
    do {
        const qsizetype chunk = qMin<qsizetype>(biff::MaxRecordData, data.size() - at);
        putU16(out, at == 0 ? opcode : quint16(biff::Continue));
        putU16(out, quint16(chunk));
        out.append(data.constData() + at, chunk);
        at += chunk;
    } while (at < data.size());
}

ContinuedReader::ContinuedReader(const QList<Record> &records, qsizetype first)
{
    m_end = first;
    if (first < 0 || first >= records.size()) {
        m_ok = false;
        return;
    }
    m_data = records[first].data;
    m_end = first + 1;
    while (m_end < records.size() && records[m_end].opcode == biff::Continue) {
        // A 100-byte record followed by a 50-byte Continue gives a break at 100 in 150 joined
        // bytes; characters() needs it to find the flags byte there.
        m_breaks.append(m_data.size());
        m_data.append(records[m_end].data);
        ++m_end;
        if (m_data.size() > 64 * 1024 * 1024) {  // bounds what a damaged file can make us hold
            m_ok = false;
            return;
        }
    }
}

quint8 ContinuedReader::u8()
{
    if (!m_ok || m_pos >= m_data.size()) {
        m_ok = false;
        return 0;
    }
    return quint8(m_data[m_pos++]);
}

quint16 ContinuedReader::u16() { return quint16(u8() | (u8() << 8)); }
quint32 ContinuedReader::u32() { return quint32(u16()) | (quint32(u16()) << 16); }

void ContinuedReader::skip(qsizetype n)
{
    if (!m_ok || n < 0 || n > m_data.size() - m_pos) {
        m_ok = false;
        return;
    }
    m_pos += n;
}

QByteArray ContinuedReader::bytes(qsizetype n)
{
    const qsizetype at = m_pos;
    skip(n);
    return m_ok ? m_data.mid(at, n) : QByteArray();
}

QString ContinuedReader::characters(quint16 count, bool wide)
{
    QString out;
    out.reserve(count);
    while (m_ok && out.size() < count) {
        // characters stop at the next CONTINUE boundary, where a fresh flags byte follows
        qsizetype limit = m_data.size();
        for (qsizetype b : m_breaks)
            if (b >= m_pos) {
                limit = b;
                break;
            }
        const qsizetype width = wide ? 2 : 1;
        // Rounds down, so an odd byte before a break is not taken as half of a wide character.
        qsizetype available = (limit - m_pos) / width;
        const qsizetype take = qMin<qsizetype>(available, count - out.size());
        if (take <= 0) {
            if (limit >= m_data.size()) {
                m_ok = false;
                break;
            }
            // a fresh flags byte starts the CONTINUE record
            m_pos = limit;
            // The width may change in mid-string: 4 wide characters (8 bytes) can be followed by a
            // flags byte of 0 and single-byte ones.
            wide = (u8() & 1) != 0;
            continue;
        }
        qsizetype p = m_pos;
        QString part;
        if (!readChars(m_data, &p, int(take), wide, &part)) {
            m_ok = false;
            break;
        }
        out += part;
        m_pos = p;
    }
    return out;
}

// The optional sizes stand before the text, the data they measure after it, runs first. When that
// data is cut short the text is still returned and m_ok turns false.
QString ContinuedReader::richString(QByteArray *runs)
{
    const quint16 count = u16();
    const quint8 flags = u8();
    const quint16 runCount = (flags & 0x08) ? u16() : 0;
    const quint32 extSize = (flags & 0x04) ? u32() : 0;
    if (!m_ok)
        return QString();
    const QString text = characters(count, flags & 1);
    const QByteArray runBytes = bytes(qsizetype(runCount) * 4);
    if (runs)
        *runs = runBytes;
    skip(extSize);
    return text;
}

// Leaves `*pos` and `*out` untouched on failure. Narrow bytes become U+0000 to U+00FF directly,
// with no code page.
bool readChars(const QByteArray &data, qsizetype *pos, int count, bool wide, QString *out)
{
    const qsizetype need = qsizetype(count) * (wide ? 2 : 1);
    if (count < 0 || need > data.size() - *pos)
        return false;
    out->resize(count);
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + *pos);
    for (int i = 0; i < count; ++i)
        (*out)[i] = wide ? QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8))) : QChar(char16_t(p[i]));
    *pos += need;
    return true;
}

bool readUnicodeString(const QByteArray &data, qsizetype *pos, bool shortLength, QString *out)
{
    const qsizetype header = shortLength ? 2 : 3;
    if (*pos < 0 || header > data.size() - *pos)
        return false;
    const int count = shortLength ? quint8(data[*pos]) : getU16(data, *pos);
    const quint8 flags = quint8(data[*pos + header - 1]);
    qsizetype p = *pos + header;
    if (!readChars(data, &p, count, flags & 1, out))
        return false;
    *pos = p;
    return true;
}

void putUnicodeChars(QByteArray &out, const QString &text)
{
    // One character above 0xFF makes the whole text wide: "AB" takes 3 bytes with its flags byte,
    // "AĂ" takes 5.
    bool wide = false;
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            wide = true;
    putU8(out, wide ? 1 : 0);
    for (QChar c : text) {
        if (wide)
            putU16(out, c.unicode());
        else
            putU8(out, c.unicode());
    }
}

void putUnicodeString(QByteArray &out, const QString &text)
{
    putU16(out, quint16(text.size()));
    putUnicodeChars(out, text);
}

}  // namespace vatrix::sheet
