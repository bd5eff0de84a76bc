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
