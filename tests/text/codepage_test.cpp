/*
 * Checks the conversion between single-byte code pages and Unicode, both through the functions
 * fixed to code page 1250 and through the page objects that singleByteCodePage returns by number.
 * Three kinds of evidence are used: letters written out by hand, round trips over the bytes 1 to
 * 255, and a comparison with Python's codecs. The round trips set the strictest rule: no two bytes
 * of a page may decode to the same character, not even bytes the page leaves undefined.
 */
#include "core/text/codepage.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "qt_printers.h"

using namespace vatrix::text;

TEST(Codepage, RomanianLettersInBothFormsEncodeToTheCodePage)
{
    // ă â î ș ț (comma below) and ş ţ (cedilla), upper and lower case
    const QString text = QString::fromUtf8("ăâîșțşţĂÂÎȘȚŞŢ");
    const QByteArray bytes = toCp1250(text);
    // ș and ş share byte BA, and ț and ţ share FE, with AA and DE for the capitals. Encoding is
    // therefore not reversible for the comma-below forms.
    EXPECT_EQ(bytes, QByteArray("\xE3\xE2\xEE\xBA\xFE\xBA\xFE\xC3\xC2\xCE\xAA\xDE\xAA\xDE"));
    // decoding gives the cedilla forms, which is what the code page holds
    EXPECT_EQ(fromCp1250(bytes), QString::fromUtf8("ăâîşţşţĂÂÎŞŢŞŢ"));
}

TEST(Codepage, EveryByteRoundTrips)
{
    QByteArray all;
    // Code page 1250 leaves some of these bytes undefined, 0x81 for one. They too need a character
    // of their own, or damaged or foreign data would change when it is read and written back.
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(toCp1250(fromCp1250(all)), all);
    EXPECT_EQ(fromCp1250(QByteArray("\x80\x8A\x9A\xA3")), QString::fromUtf8("€ŠšŁ"));
}

TEST(Codepage, CharactersOutsideTheCodePageLoseAccentsOrBecomeQuestionMarks)
{
    EXPECT_EQ(toCp1250(QString::fromUtf8("àèñ")), QByteArray("aen"));
    // The emoji is a surrogate pair, two UTF-16 units, yet it gives a single question mark, so the
    // encoder works by whole characters.
    EXPECT_EQ(toCp1250(QString::fromUtf8("Ж😀")), QByteArray("??"));
}

// One byte of each code page with its character, where the code pages differ.
struct CodePageSample {
    // The number is the one singleByteCodePage looks up; the byte must decode to exactly this
    // character on that page.
    int number;
    unsigned char byte;
    char16_t character;
};

class SingleByteCodePageTest : public ::testing::TestWithParam<CodePageSample> {};

// Ties three ways through a page together: the lookup of one byte, decoding and encoding of whole
// texts, and the direct route to UTF-8. The last must give the same bytes as decoding to a QString
// first, so the two paths can stand in for each other.
TEST_P(SingleByteCodePageTest, DecodesEncodesAndWritesUtf8Alike)
{
    const CodePageSample sample = GetParam();
    const SingleByteCodePage *page = singleByteCodePage(sample.number);
    // Fatal, because every later line dereferences the page.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->toUnicode(sample.byte), sample.character);

    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(page->encode(page->decode(all)), all);
    std::string utf8;
    // The UTF-8 is appended to the string passed in, so the string starts out empty for the
    // comparison.
    page->appendUtf8(reinterpret_cast<const unsigned char *>(all.constData()), size_t(all.size()), utf8);
    EXPECT_EQ(QByteArray::fromStdString(utf8), page->decode(all).toUtf8());
    EXPECT_EQ(page->encode(u"x😀"), QByteArray("x?"));
}

// Some letters that look alike are different characters: the А of 866 and 1251 is Cyrillic, the Α
// of 737 and 1253 is Greek. Retyping them as a Latin A would break these cases. 0x81 of 1252
// stands for an undefined byte, which keeps its own value.
INSTANTIATE_TEST_SUITE_P(Pages, SingleByteCodePageTest,
                         ::testing::Values(CodePageSample{437, 0x9B, u'¢'}, CodePageSample{850, 0x9B, u'ø'},
                                           CodePageSample{852, 0xD4, u'ď'}, CodePageSample{866, 0x80, u'А'},
                                           CodePageSample{1250, 0xAA, u'Ş'}, CodePageSample{1251, 0xC0, u'А'},
                                           CodePageSample{1252, 0x81, u'\u0081'},
                                           // Mazovia and Kamenicky, which Python lacks: their own letters.
                                           CodePageSample{620, 0x86, u'ą'}, CodePageSample{620, 0x9E, u'ś'},
                                           CodePageSample{620, 0xA4, u'ń'}, CodePageSample{620, 0x9C, u'Ł'},
                                           CodePageSample{620, 0xA1, u'Ż'}, CodePageSample{895, 0x80, u'Č'},
                                           CodePageSample{895, 0x9B, u'Š'}, CodePageSample{895, 0xA9, u'ř'},
                                           CodePageSample{895, 0xA6, u'Ů'}, CodePageSample{895, 0xB0, u'░'},
                                           CodePageSample{737, 0x80, u'Α'}, CodePageSample{1253, 0xC1, u'Α'},
                                           CodePageSample{1254, 0xD0, u'Ğ'}, CodePageSample{1257, 0xE0, u'ą'},
                                           CodePageSample{857, 0x8D, u'ı'}, CodePageSample{10000, 0xA5, u'•'}));

// Every page Python knows too, byte for byte (undefined bytes: the character of the same value,
// or a private-use one where that character is the page's elsewhere).
TEST(Codepage, PagesDecodeAsPythonsCodecs)
{
    const std::pair<int, const char *> pages[] = {
        {437, "cp437"},   {737, "cp737"},   {850, "cp850"},   {852, "cp852"},   {857, "cp857"},
        {860, "cp860"},   {861, "cp861"},   {863, "cp863"},   {865, "cp865"},   {866, "cp866"},
        {874, "cp874"},   {1250, "cp1250"}, {1251, "cp1251"}, {1252, "cp1252"}, {1253, "cp1253"},
        {1254, "cp1254"}, {1255, "cp1255"}, {1256, "cp1256"}, {1257, "cp1257"}, {1258, "cp1258"},
        {10000, "mac_roman"}, {10006, "mac_greek"}, {10007, "mac_cyrillic"}, {10029, "mac_latin2"}};
    QStringList names;
    for (const auto &[number, name] : pages)
        names << QString::fromLatin1(name);
    // One Python process handles all the pages. For each it prints the codec name and then 128
    // cells, for bytes 0x80 to 0xFF: four hex digits, or '-' where the codec refuses the byte.
    QStringList args{QStringLiteral("-c"),
             QStringLiteral("import sys\n"
                            "for n in sys.argv[1:]:\n"
                            "    out = []\n"
                            "    for b in range(128, 256):\n"
                            "        try: out.append('%04X' % ord(bytes([b]).decode(n)))\n"
                            "        except UnicodeDecodeError: out.append('-')\n"
                            "    print(n, ' '.join(out))\n"),};
    // After -c, Python keeps "-c" itself in sys.argv[0], so the names start at index 1, where the
    // script begins.
    args += names;
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), args);
    ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The output lines are matched to the pages by position, so a missing or extra line must stop
    // the test here.
    ASSERT_EQ(lines.size(), qsizetype(std::size(pages)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const SingleByteCodePage *page = singleByteCodePage(pages[i].first);
        ASSERT_NE(page, nullptr) << pages[i].first;
        const QStringList cells = lines[i].split(u' ');
        // 128 cells and the name in front of them make 129.
        ASSERT_EQ(cells.size(), 129);
        ASSERT_EQ(cells[0], QString::fromLatin1(pages[i].second));
        for (int b = 0x80; b < 0x100; ++b) {
            // Cell 0 is the name, so byte 0x80 is at index 1 and 0xFF at index 128.
            const QString &cell = cells[b - 0x80 + 1];
            char16_t expected = cell == u"-" ? char16_t(b) : char16_t(cell.toUShort(nullptr, 16));
            // Keeping the byte's own value would clash if another byte of the page already gives
            // that character. Code page 857 leaves 0xE7 undefined but has ç, U+00E7, at 0x87, so
            // 0xE7 is expected as U+F7E7 and both bytes can still be encoded back.
            if (cell == u"-" && cells.contains(QString::asprintf("%04X", b)))
                expected = char16_t(0xF700 + b);  // U+00xx is the page's own letter elsewhere
            EXPECT_EQ(int(page->toUnicode(static_cast<unsigned char>(b))), int(expected))
                << pages[i].second << " byte " << std::hex << b;
        }
    }
}

TEST(Codepage, UnknownCodePageNumberHasNoCodePage)
{
    // 65001 is the Windows number for UTF-8, which takes several bytes per character and so cannot
    // be a single-byte page. Callers have to check for null.
    EXPECT_EQ(singleByteCodePage(65001), nullptr);
}
