#include "core/password.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace vatrix;

namespace {

TEST(Password, HashVerifiesOnlyTheSamePasswordExactly)
{
    const QString stored = hashPassword(QStringLiteral("Primaria#2024"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Primaria")));
    EXPECT_TRUE(isPasswordHash(stored));

    EXPECT_TRUE(verifyPassword(QStringLiteral("Primaria#2024"), stored));
    EXPECT_FALSE(verifyPassword(QStringLiteral("primaria#2024"), stored));  // case counts
    EXPECT_FALSE(verifyPassword(QStringLiteral("Primaria#2024 "), stored));
    EXPECT_FALSE(verifyPassword(QString(), stored));

    // A fresh salt every time: the same password never gives the same value.
    EXPECT_NE(hashPassword(QStringLiteral("Primaria#2024")), stored);

    // Letters outside ASCII go in as UTF-8 and still match.
    const QString romanian = QStringLiteral(u"Ţară-Şcoală");
    EXPECT_TRUE(verifyPassword(romanian, hashPassword(romanian)));
}

TEST(Password, ValuesThatAreNoHashCountAsNoPassword)
{
    const QString hash = hashPassword(QStringLiteral("x"));
    ASSERT_TRUE(isPasswordHash(hash));
    for (const QString &value : {QString(), QStringLiteral("PAROLA"), QStringLiteral("$argon2id$"),
                                 QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$bad"), QStringLiteral(" ") + hash.mid(1),
                                 QStringLiteral("$2y$10$abcdefghijklmnopqrstuu")}) {
        EXPECT_FALSE(isPasswordHash(value)) << value.toStdString();
        // A value kept in clear by an earlier program never lets its own text in.
        EXPECT_FALSE(verifyPassword(value, value)) << value.toStdString();
    }
}

}  // namespace
