#include "core/text/codepage.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix::text;

TEST(Codepage, RomanianLettersInBothFormsEncodeToTheCodePage)
{
    // ă â î ș ț (comma below) and ş ţ (cedilla), upper and lower case
    const QString text = QString::fromUtf8("ăâîșțşţĂÂÎȘȚŞŢ");
    const QByteArray bytes = toCp1250(text);
    EXPECT_EQ(bytes, QByteArray("\xE3\xE2\xEE\xBA\xFE\xBA\xFE\xC3\xC2\xCE\xAA\xDE\xAA\xDE"));
    // decoding gives the cedilla forms, which is what the code page holds
    EXPECT_EQ(fromCp1250(bytes), QString::fromUtf8("ăâîşţşţĂÂÎŞŢŞŢ"));
}

TEST(Codepage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(toCp1250(fromCp1250(all)), all);
    EXPECT_EQ(fromCp1250(QByteArray("\x80\x8A\x9A\xA3")), QString::fromUtf8("€ŠšŁ"));
}

TEST(Codepage, CharactersOutsideTheCodePageLoseAccentsOrBecomeQuestionMarks)
{
    EXPECT_EQ(toCp1250(QString::fromUtf8("àèñ")), QByteArray("aen"));
    EXPECT_EQ(toCp1250(QString::fromUtf8("Ж😀")), QByteArray("??"));
}

// One byte of each code page with its character, where the code pages differ.
struct CodePageSample {
    int number;
    unsigned char byte;
    char16_t character;
};

class SingleByteCodePageTest : public ::testing::TestWithParam<CodePageSample> {};

TEST_P(SingleByteCodePageTest, DecodesEncodesAndWritesUtf8Alike)
{
    const CodePageSample sample = GetParam();
    const SingleByteCodePage *page = singleByteCodePage(sample.number);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->toUnicode(sample.byte), sample.character);

    QByteArray all;
    for (int b = 1; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(page->encode(page->decode(all)), all);
    std::string utf8;
    page->appendUtf8(reinterpret_cast<const unsigned char *>(all.constData()), size_t(all.size()), utf8);
    EXPECT_EQ(QByteArray::fromStdString(utf8), page->decode(all).toUtf8());
    EXPECT_EQ(page->encode(u"x😀"), QByteArray("x?"));
}

INSTANTIATE_TEST_SUITE_P(Pages, SingleByteCodePageTest,
                         ::testing::Values(CodePageSample{437, 0x9B, u'¢'}, CodePageSample{850, 0x9B, u'ø'},
                                           CodePageSample{852, 0xD4, u'ď'}, CodePageSample{866, 0x80, u'А'},
                                           CodePageSample{1250, 0xAA, u'Ş'}, CodePageSample{1251, 0xC0, u'А'},
                                           CodePageSample{1252, 0x81, u'\u0081'}));

TEST(Codepage, UnknownCodePageNumberHasNoCodePage)
{
    EXPECT_EQ(singleByteCodePage(65001), nullptr);
}
