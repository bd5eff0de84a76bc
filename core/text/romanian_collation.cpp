#include "core/text/romanian_collation.h"

#include <QString>

#include <array>
#include <memory>

namespace vatrix::text {

namespace {

// Letters of the Latin alphabet weigh above every other character (blanks, digits and signs come
// first, as in a printed list), four steps apart to leave room for Ă Â, Î, Ş and Ţ after their base.
constexpr char32_t LetterBase = 0x110000;

char16_t folded(char16_t c)
{
    const char16_t upper = QChar(c).toUpper().unicode();
    switch (upper) {
    case 0x0218:  // Ș comma below: the same letter as Ş
        return 0x015E;
    case 0x021A:  // Ț
        return 0x0162;
    default:
        return upper;
    }
}

// The Latin letter a folded character is written on and its rank after that letter
// (0 for the letter itself and foreign accents); letter 0 when it is no Latin letter.
std::pair<char16_t, int> letterOf(char16_t folded)
{
    switch (folded) {
    case 0x0102: return {u'A', 1};  // Ă
    case 0x00C2: return {u'A', 2};  // Â
    case 0x00CE: return {u'I', 1};  // Î
    case 0x015E: return {u'S', 1};  // Ş
    case 0x0162: return {u'T', 1};  // Ţ
    default: break;
    }
    if (folded >= u'A' && folded <= u'Z')
        return {folded, 0};
    const QString parts = QChar(folded).decomposition();
    if (!parts.isEmpty()) {
        const char16_t first = QChar(parts.front()).toUpper().unicode();
        if (first >= u'A' && first <= u'Z')
            return {first, 0};
    }
    return {0, 0};
}

struct Tables {
    std::array<char32_t, 0x10000> weight;
    std::array<char16_t, 0x10000> base;
    Tables()
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char16_t f = folded(char16_t(c));
            const auto [letter, rank] = letterOf(f);
            weight[c] = letter ? LetterBase + char32_t(letter - u'A') * 4 + char32_t(rank) : char32_t(f);
            base[c] = letter ? letter : f;
        }
    }
};

const Tables &tables()
{
    static const auto t = std::make_unique<Tables>();
    return *t;
}

char32_t weightOf(char32_t c, const Tables &t) { return c < 0x10000 ? t.weight[c] : c; }

// Next code point of UTF-8 text; a broken sequence gives its first byte as a character.
char32_t nextUtf8(const unsigned char *s, int size, int &i)
{
    const unsigned char b = s[i++];
    if (b < 0x80)
        return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra > size)
        return b;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
            return b;
        c = c << 6 | (s[i + k] & 0x3F);
    }
    i += extra;
    return c;
}

}  // namespace

int romanianCompare(QStringView a, QStringView b)
{
    const Tables &t = tables();
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t wa = t.weight[a[i].unicode()], wb = t.weight[b[i].unicode()];
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int romanianCompareUtf8(const char *a, int aSize, const char *b, int bSize)
{
    const Tables &t = tables();
    const auto *sa = reinterpret_cast<const unsigned char *>(a);
    const auto *sb = reinterpret_cast<const unsigned char *>(b);
    int i = 0, j = 0;
    while (i < aSize && j < bSize) {
        if (sa[i] < 0x80 && sb[j] < 0x80 && sa[i] == sb[j]) {  // the common case: equal ASCII
            ++i, ++j;
            continue;
        }
        const char32_t wa = weightOf(nextUtf8(sa, aSize, i), t), wb = weightOf(nextUtf8(sb, bSize, j), t);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    return i < aSize ? 1 : j < bSize ? -1 : 0;
}

QChar baseLetter(QChar c) { return QChar(tables().base[c.unicode()]); }

}  // namespace vatrix::text
