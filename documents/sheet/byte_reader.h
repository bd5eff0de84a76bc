#pragma once
// Little-endian reading and writing for the binary formats of the engine. The reader never reads
// past its end: a short read sets a sticky failure flag and gives zeros, so a parser can read a
// whole structure and check ok() once.

#include <QByteArray>
#include <QtGlobal>

#include <cstring>

namespace vatrix::sheet {

class ByteReader {
public:
    ByteReader(const char *data, qsizetype size) : m_data(data), m_size(size) {}
    explicit ByteReader(const QByteArray &bytes) : ByteReader(bytes.constData(), bytes.size()) {}

    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_size - m_pos; }
    /// Moves to an absolute position; beyond the end fails.
    void seek(qsizetype pos)
    {
        if (pos < 0 || pos > m_size) {
            m_ok = false;
            m_pos = m_size;
        } else {
            m_pos = pos;
        }
    }
    void skip(qsizetype n) { seek(n < 0 ? -1 : m_pos + n); }

    quint8 u8() { return quint8(take(1) ? m_data[m_pos - 1] : 0); }
    quint16 u16() { return quint16(uint(u8()) | (uint(u8()) << 8)); }
    quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
    quint64 u64() { return quint64(u32()) | (quint64(u32()) << 32); }
    double f64()
    {
        const quint64 bits = u64();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    /// Takes n raw bytes; fails (and gives nothing) when fewer remain.
    QByteArray bytes(qsizetype n)
    {
        if (n < 0 || !take(n))
            return QByteArray();
        return QByteArray(m_data + m_pos - n, n);
    }

private:
    bool take(qsizetype n)
    {
        if (!m_ok || n > m_size - m_pos) {
            m_ok = false;
            m_pos = m_size;
            return false;
        }
        m_pos += n;
        return true;
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

inline void putU8(QByteArray &out, uint v) { out.append(char(v & 0xFF)); }
inline void putU16(QByteArray &out, uint v)
{
    putU8(out, v);
    putU8(out, v >> 8);
}
inline void putU32(QByteArray &out, quint32 v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}
inline void putF64(QByteArray &out, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    putU32(out, quint32(bits));
    putU32(out, quint32(bits >> 32));
}
inline quint16 getU16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}
inline quint32 getU32(const QByteArray &b, qsizetype at)
{
    return quint32(getU16(b, at)) | (quint32(getU16(b, at + 2)) << 16);
}
inline void setU16(QByteArray &b, qsizetype at, uint v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
inline void setU32(QByteArray &b, qsizetype at, quint32 v)
{
    setU16(b, at, v & 0xFFFF);
    setU16(b, at + 2, v >> 16);
}

}  // namespace vatrix::sheet
