// Visual FoxPro tables written whole into memory: read back by the engine's own reader (text in
// the declared code page, numbers, dates, blanks), and the values refused with the field named.

#include "core/dbf/foxpro_table.h"
#include "core/dbf/sql_database.h"
#include "core/text/currency.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vatrix;
using namespace vatrix::dbf;

namespace {

const FoxProLayout kLayout{{Char("NUME", 12), Decimal("NR", 3, 0), Decimal("SUMA", 8, 2), Date("ZI")}, 1252, QDate(2024, 2, 29)};

}  // namespace

TEST(FoxProTable, TheEngineReadsBackEveryValue)
{
    QByteArray bytes;
    QString error;
    const QDate day(2024, 3, 1);
    ASSERT_TRUE(buildFoxProTable(kLayout, {{QString::fromUtf8("ÂNCA ȘTEF"), qint64(7), QStringLiteral("1234.5"), day},
                                           {QVariant(), QVariant(), QStringLiteral("-0.25"), QVariant()}},
                                 &bytes, &error))
        << error.toStdString();
    EXPECT_EQ(quint8(bytes[29]), 0x03);
    EXPECT_EQ(quint8(bytes[1]), 24);
    QTemporaryDir dir;
    QFile file(dir.filePath("t.dbf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    Database db;
    db.attach("T", file.fileName());
    Query q(db, "SELECT NUME, NR, SUMA, ZI FROM T");
    ASSERT_TRUE(q.next());
    // the letters 1252 lacks lose their accent, those it has stay
    EXPECT_EQ(q.text(0), QString::fromUtf8("ÂNCA STEF"));
    EXPECT_EQ(q.integer(1), 7);
    EXPECT_EQ(q.currency(2), Currency::fromRaw(12345000));
    EXPECT_EQ(q.date(3), day);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QString());
    EXPECT_TRUE(q.isNull(1));
    EXPECT_EQ(q.currency(2), Currency::fromRaw(-2500));
    EXPECT_TRUE(q.isNull(3));
    EXPECT_FALSE(q.next());
}

TEST(FoxProTable, ValuesThatDoNotFitAreRefusedNamingTheField)
{
    const struct {
        QVariantList record;
        const char *field;
    } cases[] = {
        {{QStringLiteral("NUME PREA LUNG"), qint64(1), QStringLiteral("1"), QDate(2024, 1, 1)}, "NUME"},
        {{QStringLiteral("A"), qint64(1000), QStringLiteral("1"), QDate(2024, 1, 1)}, "NR"},
        {{QStringLiteral("A"), qint64(1), QStringLiteral("123456.78"), QDate(2024, 1, 1)}, "SUMA"},
        {{QStringLiteral("A"), qint64(1), QStringLiteral("1,5"), QDate(2024, 1, 1)}, "SUMA"},
        {{QStringLiteral("A"), qint64(1), QStringLiteral("1"), QStringLiteral("nu")}, "ZI"},
    };
    for (const auto &c : cases) {
        QByteArray bytes = "before";
        QString error;
        EXPECT_FALSE(buildFoxProTable(kLayout, {c.record}, &bytes, &error)) << c.field;
        EXPECT_TRUE(error.contains(QLatin1String(c.field))) << error.toStdString();
        EXPECT_EQ(bytes, QByteArray("before"));
    }
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(buildFoxProTable({{Char("NUME", 3)}, 65001, {}}, {}, &bytes, &error));
    EXPECT_FALSE(buildFoxProTable({{Char("NUMEPESTEZECE", 3)}, 1252, {}}, {}, &bytes, &error));
}
