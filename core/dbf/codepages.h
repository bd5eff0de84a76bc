#pragma once
// The code page a dBase language-driver byte names, behind one interface for the single-byte
// code pages of core/text and UTF-8 (which some newer writers use). Internal to the table engine.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string>

namespace vatrix::dbf::detail {

class CodePage {
public:
    virtual ~CodePage() = default;
    virtual const char *name() const = 0;
    /// Appends the UTF-8 form of `bytes` to `out` (what SQLite receives).
    virtual void appendUtf8(const unsigned char *bytes, size_t size, std::string &out) const = 0;
    virtual QString decode(QByteArrayView bytes) const = 0;
    /// Decodes into `out`, reusing its memory (a scan that converts many values).
    virtual void decodeInto(const unsigned char *bytes, size_t size, QString &out) const
    {
        out = decode(QByteArrayView(bytes, qsizetype(size)));
    }
    /// Encodes the text; characters the code page lacks become '?'.
    virtual QByteArray encode(QStringView text) const = 0;
    /// The character of each of the 256 bytes of a single-byte code page whose lower half is
    /// ASCII (widen() takes those bytes as they are); nullptr otherwise (UTF-8).
    virtual const char16_t *unicodeTable() const { return nullptr; }
};

/// The code page number a language-driver byte (byte 29 of the header) names; 0 when it names
/// none this engine reads (0 itself, the multi-byte Asian ones, unknown bytes).
int codePageNumberOfDriver(unsigned char driver);
/// The code page of a language-driver byte; nullptr when it names none (see above).
const CodePage *codePageForDriver(unsigned char driver);
/// The code page of a number (a single-byte one of core/text, or 65001 for UTF-8); nullptr when
/// the engine has none of that number.
const CodePage *codePageNumbered(int number);
const CodePage &cp1250();
const CodePage &utf8();

}  // namespace vatrix::dbf::detail
