#include "core/text/codepage.h"

#include <array>

namespace vatrix::text {
namespace {

constexpr char16_t kHighHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Reverse map for the BMP characters the code page holds; 0 means "not in the code page".
struct ReverseTable {
    std::array<unsigned char, 0x10000> byteOf{};
    ReverseTable()
    {
        for (int b = 0; b < 0x80; ++b)
            byteOf[b] = static_cast<unsigned char>(b);
        for (int b = 0; b < 0x80; ++b)
            byteOf[kHighHalf[b]] = static_cast<unsigned char>(0x80 + b);
        // The Romanian comma-below letters are written with the code page's cedilla letters.
        byteOf[0x0218] = 0xAA;  // Ș
        byteOf[0x0219] = 0xBA;  // ș
        byteOf[0x021A] = 0xDE;  // Ț
        byteOf[0x021B] = 0xFE;  // ț
    }
};

const ReverseTable &reverseTable()
{
    static const ReverseTable table;
    return table;
}

unsigned char encodeChar(QChar ch)
{
    const ReverseTable &table = reverseTable();
    const char16_t u = ch.unicode();
    if (u == 0)
        return 0;
    if (unsigned char b = table.byteOf[u])
        return b;
    // A letter with an accent the code page lacks: keep its base letter when that one fits.
    const QString decomposed = ch.decomposition();
    if (!decomposed.isEmpty() && ch.decompositionTag() == QChar::Canonical) {
        const char16_t base = decomposed.at(0).unicode();
        if (unsigned char b = table.byteOf[base])
            return b;
    }
    return '?';
}

}  // namespace

char16_t cp1250ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHighHalf[byte - 0x80];
}

QString fromCp1250(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(cp1250ToUnicode(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray toCp1250(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // outside the BMP: nothing of it fits the code page
            out.append('?');
            continue;
        }
        out.append(static_cast<char>(encodeChar(ch)));
    }
    return out;
}

}  // namespace vatrix::text
