/*
 * Turns the language-driver byte of a table header into an object that converts text. The byte
 * gives a code page number, and the number picks a shared object that lives as long as the
 * program, so callers may keep the pointer. Single-byte pages wrap a table of core/text and UTF-8
 * goes through Qt. The pages 1250 and UTF-8 are statics of their own; the others are built on
 * demand in a map behind a mutex.
 */
#include "core/dbf/codepages.h"

#include "core/dbf/field_decoding.h"

#include "core/text/codepage.h"

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace vatrix::dbf::detail {
namespace {

// The engine's view of one of core/text's single-byte code pages.
class TextCodePage : public CodePage {
public:
    explicit TextCodePage(const text::SingleByteCodePage &page) : page_(page)
    {
        for (int b = 0; b < 256; ++b) {
            unicode_[size_t(b)] = page_.toUnicode(static_cast<unsigned char>(b));
            // Bytes from 0x80 up cannot clear the flag; a single lower byte that maps to another
            // character clears it for good.
            asciiAsIs_ &= b >= 0x80 || unicode_[size_t(b)] == char16_t(b);
        }
    }
    const char *name() const override { return page_.name(); }
    void appendUtf8(const unsigned char *bytes, size_t size, std::string &out) const override
    {
        page_.appendUtf8(bytes, size, out);
    }
    QString decode(QByteArrayView bytes) const override { return page_.decode(bytes); }
    void decodeInto(const unsigned char *bytes, size_t size, QString &out) const override
    {
        // One byte gives one UTF-16 unit here, so the final size is known before converting.
        out.resize(qsizetype(size));
        auto *dst = reinterpret_cast<char16_t *>(out.data());
        // widen() takes the lower bytes as they are, so a page that remaps one of them has to go
        // through the table byte by byte.
        if (!asciiAsIs_) {
            for (size_t i = 0; i < size; ++i)
                dst[i] = unicode_[bytes[i]];
            return;
        }
        widen(bytes, size, size, unicode_.data(), dst, size);
    }
    const char16_t *unicodeTable() const override { return asciiAsIs_ ? unicode_.data() : nullptr; }
    QByteArray encode(QStringView text) const override { return page_.encode(text); }

private:
    const text::SingleByteCodePage &page_;
    std::array<char16_t, 256> unicode_{};
    bool asciiAsIs_ = true;  // bytes below 0x80 are their own characters
};

// One static object per Number, built on first call. The lookup result is dereferenced unchecked,
// so Number must be a page core/text has.
template <int Number>
const CodePage &singleByte()
{
    static const TextCodePage page(*text::singleByteCodePage(Number));
    return page;
}

// Keeps the base class's decodeInto and null unicodeTable, since a UTF-8 character may take
// several bytes and no table of 256 fits.
class Utf8CodePage : public CodePage {
public:
    const char *name() const override { return "utf-8"; }
    void appendUtf8(const unsigned char *bytes, size_t size, std::string &out) const override
    {
        // Through QString so that a malformed sequence becomes U+FFFD instead of reaching SQLite.
        out.append(decode(QByteArrayView(bytes, qsizetype(size))).toStdString());
    }
    QString decode(QByteArrayView bytes) const override { return QString::fromUtf8(bytes); }
    QByteArray encode(QStringView text) const override { return text.toUtf8(); }
};

}  // namespace

const CodePage &cp1250()
{
    return singleByte<1250>();
}

const CodePage &utf8()
{
    static const Utf8CodePage page;
    return page;
}

const CodePage *codePageNumbered(int number)
{
    // These two are answered ahead of the lock with the same objects that utf8() and cp1250()
    // return.
    if (number == 65001)
        return &utf8();
    if (number == 1250)
        return &cp1250();
    // Built on first use, one per page.
    static std::map<int, std::unique_ptr<TextCodePage>> pages;
    static std::mutex mutex;
    // Held over both lookup and creation, so two threads asking for the same page get one object.
    const std::lock_guard<std::mutex> lock(mutex);
    // An unknown number leaves an empty entry behind; the next call finds it empty, looks again
    // and returns nullptr again.
    auto &page = pages[number];
    if (!page) {
        const text::SingleByteCodePage *p = text::singleByteCodePage(number);
        if (!p)
            return nullptr;
        page = std::make_unique<TextCodePage>(*p);
    }
    return page.get();
}

// A number from here does not promise a table: codePageNumbered may still answer nullptr for it.
int codePageNumberOfDriver(unsigned char driver)
{
    // The language-driver ids of dBase IV/5, Visual dBase and (Visual) FoxPro.
    switch (driver) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18:
    case 0x19: case 0x1B:
        return 437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A:
    case 0x1D: case 0x25: case 0x37:
        return 850;
    case 0x03: case 0x57: case 0x58: case 0x59:
        return 1252;
    case 0x04: return 10000;
    case 0x08: case 0x17: case 0x66: return 865;
    case 0x1C: case 0x6C: return 863;
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return 852;
    case 0x24: return 860;
    case 0x26: case 0x65: return 866;
    case 0x67: return 861;
    case 0x68: return 895;
    case 0x69: return 620;
    case 0x6A: case 0x86: return 737;
    case 0x6B: case 0x88: return 857;
    case 0x50: case 0x7C: return 874;
    case 0x7D: return 1255;
    case 0x7E: return 1256;
    case 0x96: return 10007;
    case 0x97: return 10029;
    case 0x98: return 10006;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    case 0xCA: return 1254;
    case 0xCB: return 1253;
    case 0xCC: return 1257;
    // The multi-byte Asian code pages (932, 936, 949, 950: 0x13, 0x4D..0x4F, 0x78..0x7B) are
    // not read; neither is 0 (no driver named).
    default: return 0;
    }
}

const CodePage *codePageForDriver(unsigned char driver)
{
    // 0xC8 gives 1250 and so cp1250(); 0x00 gives 0, which is turned into nullptr without a
    // lookup.
    const int number = codePageNumberOfDriver(driver);
    return number ? codePageNumbered(number) : nullptr;
}

}  // namespace vatrix::dbf::detail
