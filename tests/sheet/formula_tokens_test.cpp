// Moving the references of BIFF8 formula tokens: insertion, copies, 3-D references, and the
// formulas that must make the operation fail rather than be written wrong.

#include "documents/sheet/formula_tokens.h"
#include "sheet_test_support.h"

using namespace vatrix::sheet;

namespace {

QString text(const QByteArray &tokens)
{
    return formulaText(tokens, QByteArray(), [](quint16 ixti) { return ixti == 0 ? QStringLiteral("Date") : QStringLiteral("Alt foaie"); });
}

QByteArray compiled(const QString &formula)
{
    QByteArray tokens;
    QString error;
    EXPECT_TRUE(compileFormula(formula, &tokens, &error)) << error.toStdString();
    return tokens;
}

// ptgRef3d (value class) to sheet ixti, 0-based row, relative column C
QByteArray ref3d(quint16 ixti, quint16 row)
{
    QByteArray t;
    t.append(char(0x5A));
    t.append(char(ixti & 0xFF)).append(char(ixti >> 8));
    t.append(char(row & 0xFF)).append(char(row >> 8));
    t.append(char(0x02)).append(char(0xC0));
    return t;
}

}  // namespace

TEST(FormulaTokensTest, CompiledFormulasReadBack)
{
    for (const char *f : {"SUM(G10:G11)", "A1+B1", "$A$1*2-C$3/$D4", "SUM(I11:L11)+M11", "-A1", "(A1+B1)*3",
                          "ROUND(A1*1.5,2)", "IF(A1,\"da\",\"nu\")", "AVERAGE(A1:B2,C3)", "\"a\"&B2", "A1<B1",
                          "A1<=B1", "A1=B1", "A1>=B1", "A1>B1", "A1<>B1", "YEAR(TODAY())-YEAR(G6)",
                          "IF(MONTH(A1)*100+DAY(A1)<MONTH(B1)*100+DAY(B1),1,0)", "IF(DATE(2000+A1,2,29)>TODAY(),1900,2000)"})
        EXPECT_EQ(text(compiled(QString::fromLatin1(f))), QString::fromLatin1(f));
    QByteArray tokens;
    QString error;
    for (const char *bad : {"SUM(", "FOO(A1)", "A0", "A65537", "IW1", "1+", "ROUND(A1)", "\"open", "A1<", "A1<>", "A1=<B1",
                            "YEAR(A1,B1)"}) {
        EXPECT_FALSE(compileFormula(QString::fromLatin1(bad), &tokens, &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
}

// A spreadsheet's order of operations, loosest first: comparisons, &, + -, * /. The operator
// applied last is the formula's last token.
TEST(FormulaTokensTest, OperatorsBindAsInASpreadsheet)
{
    const struct {
        const char *formula;
        quint8 last;
    } cases[] = {
        {"A1+B1<C1", 0x09},  {"A1<B1+C1", 0x09},  {"A1*2=B1", 0x0B},    {"A1&B1=C1", 0x0B},
        {"A1&B1+C1", 0x08},  {"A1+B1&C1", 0x08},  {"A1*B1+C1", 0x03},   {"A1+B1*C1", 0x03},
        {"A1-B1-C1", 0x04},  {"A1<=B1", 0x0A},    {"A1>=B1", 0x0C},     {"A1>B1", 0x0D},
        {"A1<>B1", 0x0E},    {"(A1<B1)*2", 0x05}, {"YEAR(A1)-1", 0x04},
    };
    for (const auto &c : cases) {
        const QByteArray tokens = compiled(QString::fromLatin1(c.formula));
        ASSERT_FALSE(tokens.isEmpty()) << c.formula;
        EXPECT_EQ(quint8(tokens.back()), c.last) << c.formula << " " << tokens.toHex().toStdString();
    }
    // A1-B1-C1 is (A1-B1)-C1: the first subtraction comes before the second operand C1
    EXPECT_EQ(compiled(QStringLiteral("A1-B1-C1")).toHex(), QByteArray("440000" "00c0" "440000" "01c0" "04" "440000" "02c0" "04"));
}

TEST(FormulaTokensTest, MoveReferences)
{
    // Insertion of 2 rows at row 11 (0-based 10) of sheet 0.
    const struct {
        const char *formula;
        int host;
        bool copy;
        int delta;
        const char *expected;  // nullptr: the move fails
    } cases[] = {
        {"SUM(G10:G11)", 0, false, 0, "SUM(G10:G13)"},  // an area spanning the insertion grows
        {"SUM(G12:G14)", 0, false, 0, "SUM(G14:G16)"},
        {"SUM(G1:G10)", 0, false, 0, "SUM(G1:G10)"},
        {"A5+B20+$C$11", 0, false, 0, "A5+B22+$C$13"},
        {"A20", 1, false, 0, "A20"},                    // another sheet's plain references stay
        {"SUM(A1:A65536)", 0, false, 0, "SUM(A1:A65536)"},  // whole columns stay whole
        {"A11+$B$11+C10+$D$5", 0, true, 1, "A12+$B$13+C11+$D$5"},  // a copy one row down
        {"SUM(I11:L11)", 0, true, 0, "SUM(I11:L11)"},
        {"A65535", 0, false, 0, nullptr},               // would leave the sheet
    };
    for (const auto &c : cases) {
        QByteArray tokens = compiled(QString::fromLatin1(c.formula)), extra;
        QString error;
        ReferenceMove move{0, c.host, 10, 2, c.copy, c.delta, 10, 0, nullptr};
        const MoveResult result = moveReferences(tokens, extra, move, &error);
        if (!c.expected) {
            EXPECT_EQ(result, MoveResult::Failed) << c.formula;
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_NE(result, MoveResult::Failed) << c.formula << error.toStdString();
        EXPECT_EQ(text(tokens), QString::fromLatin1(c.expected)) << c.formula;
        EXPECT_EQ(result == MoveResult::Changed, qstrcmp(c.formula, c.expected) != 0) << c.formula;
    }
}

TEST(FormulaTokensTest, ThreeDimensionalReferencesFollowTheirSheet)
{
    // ixti 0 names the target sheet, 1 another sheet, 2 a range of sheets
    auto sheetOf = [](quint16 ixti) { return ixti == 0 ? 0 : ixti == 1 ? 1 : -2; };
    const struct {
        QByteArray tokens;
        MoveResult result;
        const char *expected;
    } cases[] = {
        {ref3d(0, 14), MoveResult::Changed, "Date!C17"},
        {ref3d(0, 3), MoveResult::Unchanged, "Date!C4"},
        {ref3d(1, 14), MoveResult::Unchanged, "'Alt foaie'!C15"},
        {ref3d(2, 14), MoveResult::Failed, nullptr},
        {ref3d(2, 3), MoveResult::Unchanged, nullptr},
        {QByteArray("\x18\x01\x00", 3), MoveResult::Unchanged, nullptr},  // unknown token on another sheet
        {ref3d(0, 14).left(4), MoveResult::Failed, nullptr},                 // truncated
    };
    for (const auto &c : cases) {
        QByteArray tokens = c.tokens, extra;
        QString error;
        ReferenceMove move{0, 1, 10, 2, false, 0, 0, 0, sheetOf};
        EXPECT_EQ(moveReferences(tokens, extra, move, &error), c.result) << c.tokens.toHex().toStdString();
        if (c.expected) {
            EXPECT_EQ(text(tokens), QString::fromLatin1(c.expected));
        }
    }
    // an unknown token on the sheet whose rows move cannot be checked: refuse
    QByteArray unknown("\x18\x01\x00", 3), extra;
    QString error;
    EXPECT_EQ(moveReferences(unknown, extra, ReferenceMove{0, 0, 10, 2, false, 0, 0, 0, sheetOf}, &error),
              MoveResult::Failed);
}

TEST(FormulaTokensTest, SharedFormulaTokensResolveForTheirCell)
{
    // ptgRefN with row offset -1 and column offset +2, both relative; ptgAreaN entirely absolute
    QByteArray tokens = QByteArray::fromHex("4cffff02c0" "2d0000040003000400" "03");
    ASSERT_TRUE(resolveSharedTokens(tokens, QByteArray(), 9, 1));
    EXPECT_EQ(text(tokens), QStringLiteral("D9+$D$1:$E$5"));
}
