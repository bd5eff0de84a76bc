#pragma once
// Single-byte code pages <-> UTF-16/UTF-8.
// Files shared with the office and its peers (.dbf text fields, INI files, RTF templates,
// archive entry names) keep code page 1250; tables from other programs may carry a DOS or
// another Windows code page. Inside the program texts are Unicode.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <span>
#include <string>

namespace vatrix::text {

/// One single-byte code page. Bytes the code page leaves undefined map to the character of the
/// same value (the C1 control for 0x80..0x9F, as Windows does), or to U+F700 plus the byte
/// where that character is already the code page's, so every byte decodes and encodes back to
/// itself.
class SingleByteCodePage {
public:
    /// A character the code page lacks but writes with the byte of another (a look-alike).
    struct StandIn {
        char16_t character;
        char16_t writtenAs;
    };

    /// `upperHalf` gives the characters of bytes 0x80..0xFF; bytes below are ASCII.
    SingleByteCodePage(const char *name, const char16_t (&upperHalf)[128], std::span<const StandIn> standIns = {});

    const char *name() const { return name_; }
    char16_t toUnicode(unsigned char byte) const { return unicode_[byte]; }
    QString decode(QByteArrayView bytes) const;
    /// Encodes the text. Letters outside the code page lose their accent when that gives a
    /// letter of the code page; anything else becomes '?' (one per character).
    QByteArray encode(QStringView text) const;

    /// Appends the UTF-8 form of `bytes` to `out`. Inline: the table engine calls it per field
    /// in its scan loops.
    void appendUtf8(const unsigned char *bytes, size_t size, std::string &out) const
    {
        for (size_t i = 0; i < size; ++i) {
            const unsigned char b = bytes[i];
            if (b < 0x80) {
                out.push_back(char(b));
            } else {
                const Utf8Form &form = utf8_[b - 0x80];
                out.append(form.bytes, form.size);
            }
        }
    }

private:
    struct Utf8Form {
        char bytes[3];
        unsigned char size;
    };
    unsigned char encodeChar(QChar ch) const;

    const char *name_;
    std::array<char16_t, 256> unicode_{};
    std::array<Utf8Form, 128> utf8_{};
    // The byte of each BMP character the code page writes; 0 means none.
    std::unique_ptr<std::array<unsigned char, 0x10000>> byteOf_;
};

/// The code page of a Windows, DOS or Macintosh code page number: DOS 437, 620 (Mazovia), 737,
/// 850, 852, 857, 860, 861, 863, 865, 866, 895 (Kamenicky); Windows 874, 1250 to 1258; Macintosh
/// 10000 (Roman), 10006 (Greek), 10007 (Cyrillic), 10029 (Central European). nullptr for any
/// other (the multi-byte Asian ones included).
const SingleByteCodePage *singleByteCodePage(int number);

/// Decodes code page 1250 bytes. The five bytes the code page leaves undefined
/// (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1 control of the same value, as Windows does.
QString fromCp1250(QByteArrayView bytes);

/// Encodes to code page 1250. Romanian comma-below letters (ș ț Ș Ț) become their cedilla forms,
/// which the code page holds; other letters outside it lose their accent when that gives a
/// letter of the code page; anything else becomes '?'.
QByteArray toCp1250(QStringView text);

/// The Unicode character of one code page 1250 byte.
char16_t cp1250ToUnicode(unsigned char byte);

}  // namespace vatrix::text
