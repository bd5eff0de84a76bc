// Romanian alphabetical order: in C++ and as the table engine's SQL collation and initial function.

#include "core/text/romanian_collation.h"
#include "core/dbf/sql_database.h"

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

using namespace vatrix;
using namespace vatrix::text;

namespace {

// In the order the Romanian alphabet gives: Ă, Â after A; Î after I; Ş/Ș after S; Ţ/Ț after T;
// blanks before letters; case and cedilla/comma do not count.
const QStringList Ordered = {
    "ABABEI ION", "anton maria", "ARSENE", "ĂLBU DAN", "ărmaşu ion", "ÂRSENIE", "BALAN", "ÉNACHE", "ingăraş", "IONESCU",
    "îmbrea", "ÎNCEPUTU", "JITARU", "PAUN", "PĂUN", "PÂRVU", "POP ION", "POPA ANA", "SAVA", "SZABO",
    "ŞERBAN", "ștefan ion", "ŞTEFĂNESCU", "TUDOR", "TZARA", "ŢÂRLEA", "țepeș vlad", "URSU", "ZAHARIA",
};

// Comparison functions promise only the sign of their result, so results are reduced to -1, 0 or 1
// before they are compared.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TEST(RomanianCollation, SortsNamesAsTheAlphabetOrdersThem)
{
    // The list is reversed so that the sort has real work to do. std::sort does not keep equal
    // elements in order, so this check also relies on no two names in Ordered comparing as equal.
    QStringList shuffled = Ordered;
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), [](const QString &a, const QString &b) { return romanianCompare(a, b) < 0; });
    EXPECT_EQ(shuffled, Ordered);
    // The UTF-8 form (the SQL collation) agrees with the QString form on every pair.
    for (const QString &a : Ordered)
        for (const QString &b : Ordered) {
            // The UTF-8 form takes lengths in bytes, which exceed the number of letters as soon as
            // one has an accent. The lengths must come from the encoded arrays and not from the
            // QStrings.
            const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
            ASSERT_EQ(sign(romanianCompareUtf8(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))),
                      sign(romanianCompare(a, b)))
                << a.toStdString() << " / " << b.toStdString();
        }
}

TEST(RomanianCollation, CaseAndTheTwoFormsOfŞAndŢAreOneLetter)
{
    // SZ before Ş and IZ before Î show that an accented letter is a letter of its own, placed
    // after every word that starts with the plain one; it is not just a tie-break between equal
    // words. ÂA after ĂZ puts Â behind Ă in the same way. A shorter text comes before its own
    // extension, and digits come before letters.
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"ŞTEFAN", "ȘTEFAN", 0},  // cedilla / comma below
        {"ştefan", "ȘTEFAN", 0},  {"ȚARA", "ţara", 0}, {"ion", "ION", 0}, {"Ăla", "ăLA", 0},
        {"SZ", "Ş", -1},          {"TZ", "Ț", -1},     {"Î", "IZ", 1},    {"ÂA", "ĂZ", 1},
        {"POP", "POPA", -1},      {"", "A", -1},       {"1A", "A", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sign(romanianCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected) << c.a << " / " << c.b;
}

TEST(RomanianCollation, BaseLetterOfAnInitial)
{
    const struct {
        // The result is always a capital without its accent, é included, while digits and blanks
        // pass through unchanged.
        char16_t in, out;
    } cases[] = {{u'ă', u'A'}, {u'Â', u'A'}, {u'î', u'I'}, {u'Ş', u'S'}, {u'ș', u'S'}, {u'Ț', u'T'},
                 {u'ţ', u'T'}, {u'é', u'E'}, {u'b', u'B'}, {u'Z', u'Z'}, {u'1', u'1'}, {u' ', u' '}};
    for (const auto &c : cases)
        EXPECT_EQ(baseLetter(QChar(c.in)), QChar(c.out)) << int(c.in);
}

TEST(RomanianCollation, SqlOrdersAndSplitsLetterRangesByTheBaseLetter)
{
    // No table file is needed: the names go in as bound values of a VALUES list, whose single
    // column the engine calls column1.
    dbf::Database db;
    QString values;
    QVariantList params;
    QStringList shuffled = Ordered;
    // The shuffle differs from run to run, but the expected order does not depend on it.
    std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
    for (const QString &name : shuffled) {
        values += values.isEmpty() ? QStringLiteral("(?)") : QStringLiteral(",(?)");
        params << name;
    }
    // The placeholders of the VALUES list come before those of the WHERE clause, so the names must
    // be bound ahead of the bounds.
    auto names = [&](const QString &where, const QVariantList &bounds) {
        dbf::Query q(db, QStringLiteral("SELECT column1 FROM (VALUES %1) %2 ORDER BY column1 COLLATE RO").arg(values, where),
                     params + bounds);
        QStringList out;
        while (q.next())
            out << q.text(0);
        return out;
    };
    EXPECT_EQ(names({}, {}), Ordered);
    // The range compares base letters and not whole names. With the names themselves, "TUDOR" <=
    // "T" would be false and the last letter of a range would come out almost empty.
    const QString range = QStringLiteral("WHERE RO_INITIAL(column1)>=? AND RO_INITIAL(column1)<=?");
    EXPECT_EQ(names(range, {"S", "T"}),
              QStringList({"SAVA", "SZABO", "ŞERBAN", "ștefan ion", "ŞTEFĂNESCU", "TUDOR", "TZARA", "ŢÂRLEA", "țepeș vlad"}));
    // A range of one letter also takes in Ă and Â, as their base letter is A, although the
    // collation sorts them after all the plain A names.
    EXPECT_EQ(names(range, {"A", "A"}),
              QStringList({"ABABEI ION", "anton maria", "ARSENE", "ĂLBU DAN", "ărmaşu ion", "ÂRSENIE"}));
    EXPECT_EQ(names(QStringLiteral("WHERE RO_INITIAL(column1)>=?"), {"T"}),
              QStringList({"TUDOR", "TZARA", "ŢÂRLEA", "țepeș vlad", "URSU", "ZAHARIA"}));
    dbf::Query empty(db, QStringLiteral("SELECT RO_INITIAL(''), RO_INITIAL(NULL)"));
    // Neither an empty text nor NULL has an initial; the query must still return its row and not
    // fail.
    ASSERT_TRUE(empty.next());
    EXPECT_EQ(empty.text(0), QString());
    EXPECT_EQ(empty.text(1), QString());
}
