#include "core/dbf/codepages.h"

#include "core/text/codepage.h"

namespace vatrix::dbf::detail {
namespace {

// The engine's view of one of core/text's single-byte code pages.
class TextCodePage : public CodePage {
public:
    explicit TextCodePage(const text::SingleByteCodePage &page) : page_(page) {}
    const char *name() const override { return page_.name(); }
    void appendUtf8(const unsigned char *bytes, size_t size, std::string &out) const override
    {
        page_.appendUtf8(bytes, size, out);
    }
    QString decode(QByteArrayView bytes) const override { return page_.decode(bytes); }
    void decodeInto(const unsigned char *bytes, size_t size, QString &out) const override
    {
        out.resize(qsizetype(size));
        QChar *dst = out.data();
        for (size_t i = 0; i < size; ++i)
            dst[i] = QChar(page_.toUnicode(bytes[i]));
    }
    QByteArray encode(QStringView text) const override { return page_.encode(text); }

private:
    const text::SingleByteCodePage &page_;
};

template <int Number>
const CodePage &singleByte()
{
    static const TextCodePage page(*text::singleByteCodePage(Number));
    return page;
}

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

const CodePage *codePageForDriver(unsigned char driver)
{
    switch (driver) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18:
    case 0x19: case 0x1B:
        return &singleByte<437>();
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A:
    case 0x1D: case 0x25: case 0x37:
        return &singleByte<850>();
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64:
        return &singleByte<852>();
    case 0x26: case 0x65:
        return &singleByte<866>();
    case 0x03: case 0x57: case 0x58: case 0x59:
        return &singleByte<1252>();
    case 0xC8:
        return &cp1250();
    case 0xC9:
        return &singleByte<1251>();
    default:
        return nullptr;
    }
}

}  // namespace vatrix::dbf::detail
