#include "documents/rtf/rtf_replace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include "qt_printers.h"

namespace {

// Header on its own lines, the first paragraph starting mid-line, a group in the body and the
// closing brace on the last body line, as word processors write them.
const QByteArray kSmallTemplate =
    "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\r\n"
    "\\paperw11906\\paperh16838 \\pard\\plain\\f0 Nume: [NUME]\\par\r\n"
    "{\\b Suma: [Suma]}\\par\r\n"
    "Final\\par }\r\n";

class RtfEngine : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // The bytes reach the disk when `file` is destroyed on return, so the engine can open the
    // returned path at once.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // The "<missing>" text keeps an absent file apart from an empty one in comparisons.
    QByteArray readFile(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Only writes the template and sets both paths; the test still has to call StartDoc. The
    // template is always model.rtf, so a second call in one test overwrites the first template.
    void prepare(const QByteArray &templ, const QString &dest = QStringLiteral("out.rtf"))
    {
        rtf.setRTFSursa(writeFile(QStringLiteral("model.rtf"), templ));
        rtf.setRTFDest(path(dest));
    }

    // Declared before `rtf`, so it is destroyed after it: the engine is gone before the folder is
    // deleted.
    QTemporaryDir dir;
    TRTFReplace rtf;
};

// One pair and one template line. `value` goes through fromUtf8 while `line` is passed as raw
// bytes, so the same letter is spelled differently in the two fields.
struct LineCase {
    const char *why;
    const char *name;
    const char *value;  // UTF-8
    QByteArray line;    // code page 1250, as in a template
    QByteArray expected;
};

// The spelling in the template line decides the case, not the name given to AddPair: the pair
// [SUMA] gives "OPT LEI" for [SUMA] but leaves "opt" alone for [suma]. Length counts the brackets,
// so [NR] has 4 characters and "a12b" stays, while [SUMA] has 6.
TEST_F(RtfEngine, ReplaceLineValuesCaseAndEscaping)
{
    const LineCase cases[] = {
        {"capitals longer than 4 give capitals", "[SUMA]", "opt lei", "x [SUMA] y", "x OPT LEI y"},
        {"mixed case keeps the value", "[Domiciliu]", "Str. Mare 1", "[Domiciliu].", "Str. Mare 1."},
        {"search ignores case", "[DOMICILIU]", "Str. Mare 1", "[Domiciliu]", "Str. Mare 1"},
        {"4 characters never change case", "[NR]", "a12b", "Nr. [NR]", "Nr. a12b"},
        {"lower case keeps the value", "[SUMA]", "opt", "[suma]", "opt"},
        {"empty value prints ten points", "[NUME]", "", "Nume: [NUME]\\par", "Nume: ..........\\par"},
        {"every occurrence on the line", "[CNP]", "123", "[CNP]/[cnp]", "123/123"},
        {"braces become parentheses", "[Nume]", "a{b}c", "[Nume]", "a(b)c"},
        {"backslash is escaped", "[Nume]", "C:\\new", "[Nume]", "C:\\\\new"},
        {"S and T with cedilla or comma", "[Nume]", "\xC8\x98tef \xC5\xA2" "ar", "[Nume]", "\\'aatef \\'dear"},
        {"diacritics as escapes", "[Nume]", "\xC4\x83\xC3\xAE", "[Nume]", "\\'e3\\'ee"},
        {"capitals of diacritics", "[NUME]", "\xC8\x99\xC4\x83", "[NUME]", "\\'aa\\'c3"},
        {"template bytes stay as they are", "[Nume]", "x", "\xE3[Nume]\xBA", "\xE3x\xBA"},
        {"own placeholder in the value ends", "[Nume]", "[Nume] [Nume]", "[Nume]", "\\'5bNume] \\'5bNume]"},
        {"bare name inside its own value ends", "AB", "xABx", "AB AB", "xABx xABx"},
        {"tab and line feed", "[Nume]", "a\tb\nc", "[Nume]", "a\\tab b\\line c"},
        {"an escaped bracket is text", "[Nume]", "x", "\\[Nume] \\\\[Nume]", "\\[Nume] \\\\x"},
    };
    for (const LineCase &c : cases) {
        // All cases share one engine; without this the pairs of earlier cases would also match,
        // and a repeated name would become a run of values.
        rtf.ClearPairs();
        rtf.AddPair(QString::fromUtf8(c.name), QString::fromUtf8(c.value));
        EXPECT_EQ(rtf.ReplaceLine(c.line), c.expected) << c.why;
        // A name with a single value must not ask for its line again.
        EXPECT_EQ(rtf.repeatIndex(), -1) << c.why;
    }
}

// The bracket inside the first value is written as \'5b, so the second pair finds only the
// template's own [CNP]. The value's "[CNP]" stays readable text, and "123" appears once.
TEST_F(RtfEngine, AValueNeverFormsAPlaceholderForALaterPair)
{
    rtf.AddPair("[NUME]", "Ion [CNP]");
    rtf.AddPair("[CNP]", "123");
    EXPECT_EQ(rtf.ReplaceLine("[Nume] [CNP]"), QByteArray("Ion \\'5bCNP] 123"));
}

// The header ends in the middle of the template's second line, where the first \pard starts, and
// the output breaks the line there. The brace after "Final\par" is held back until EndDoc,
// otherwise the second record would land outside the document.
TEST_F(RtfEngine, TwoRecordsMakeHeaderBodyPageBreakBodyAndOneClosingBrace)
{
    prepare(kSmallTemplate);
    ASSERT_TRUE(rtf.StartDoc()) << rtf.errorString().toStdString();
    rtf.AddPair("[NUME]", "Pop Ion");
    rtf.AddPair("[SUMA]", "12");
    ASSERT_TRUE(rtf.AddBody(1));
    ASSERT_TRUE(rtf.AddPageBreak());
    // The first record's values no longer count here: if they did, [NUME] would have two values
    // and its line would be printed twice.
    rtf.AddPair("[NUME]", "Ene Ana");
    rtf.AddPair("[SUMA]", "");
    ASSERT_TRUE(rtf.AddBody(1));
    ASSERT_TRUE(rtf.EndDoc()) << rtf.errorString().toStdString();

    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}\r\n"
        "\\paperw11906\\paperh16838\r\n"
        "\\pard\\plain\\f0 Nume: POP ION\\par\r\n"
        "{\\b Suma: 12}\\par\r\n"
        "Final\\par\r\n"
        "\\pard\\par \\page\r\n"
        "\\pard\\plain\\f0 Nume: ENE ANA\\par\r\n"
        "{\\b Suma: ..........}\\par\r\n"
        "Final\\par\r\n"
        "}\r\n";
    EXPECT_EQ(readFile("out.rtf"), expected);
}

// AddBody(2) puts the page break between its copies by itself. Counting "\}" as a real brace would
// end the body after "A", and the bare line feeds of the template come out as CR LF.
TEST_F(RtfEngine, CopiesAreSeparatedByPageAndEscapedBracesDoNotEndTheBody)
{
    prepare("{\\rtf1{\\fonttbl{\\f0 Arial;}}\n\\pard A \\} B\\par\n{C \\{}\\par\nD}\n");
    ASSERT_TRUE(rtf.StartDoc());
    ASSERT_TRUE(rtf.AddBody(2));
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"),
              "{\\rtf1{\\fonttbl{\\f0 Arial;}}\r\n"
              "\\pard A \\} B\\par\r\n{C \\{}\\par\r\nD\r\n"
              "\\pard\\par \\page\r\n"
              "\\pard A \\} B\\par\r\n{C \\{}\\par\r\nD\r\n"
              "}\r\n");
}

// Three values under one name print the [Membru] line three times, while the lines around it
// appear once. [TITULAR] is in capitals and gives "POP ION"; [Membru] is mixed case and keeps "Pop
// Ion".
TEST_F(RtfEngine, ANameAddedThreeTimesRepeatsItsLineInOrder)
{
    prepare("{\\rtf1\n\\pard Titular: [TITULAR]\\par\nMembru: [Membru]\\par\nSfarsit\\par\n}\n");
    ASSERT_TRUE(rtf.StartDoc());
    rtf.AddPair("[TITULAR]", "Pop Ion");
    for (const char *m : {"Pop Ion", "Pop Ana", "Pop Dan"})
        rtf.AddPair("[MEMBRU]", m);
    ASSERT_TRUE(rtf.AddBody());
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"),
              "{\\rtf1\r\n\\pard Titular: POP ION\\par\r\n"
              "Membru: Pop Ion\\par\r\nMembru: Pop Ana\\par\r\nMembru: Pop Dan\\par\r\n"
              "Sfarsit\\par\r\n}\r\n");
}

// After "<1>" the index is 1, the value due next; after "<3>" it is -1 and the run is over. The
// caller repeats the same line until it sees -1.
TEST_F(RtfEngine, RepeatIndexWalksTheRunAndALineWithoutPlaceholdersEndsIt)
{
    for (const char *v : {"1", "2", "3"})
        rtf.AddPair("[M]", v);
    QByteArrayList lines;
    // The limit of 10 turns a run that never ends into a failed comparison instead of a hang.
    do
        lines << rtf.ReplaceLine("<[M]>");
    while (rtf.repeatIndex() != -1 && lines.size() < 10);
    EXPECT_EQ(lines, QByteArrayList({"<1>", "<2>", "<3>"}));

    // The finished run starts over, so this line takes the first value again and leaves the index
    // at 1.
    rtf.ReplaceLine("<[M]>");
    ASSERT_EQ(rtf.repeatIndex(), 1);
    EXPECT_EQ(rtf.ReplaceLine("nimic"), QByteArray("nimic"));
    EXPECT_EQ(rtf.repeatIndex(), -1);
}

TEST_F(RtfEngine, TwoDifferentRepeatedNamesOnOneLineGoInStepAndEnd)
{
    prepare("{\\rtf1\n\\pard [A] [B]\\par\n}\n");
    ASSERT_TRUE(rtf.StartDoc());
    rtf.AddPair("[A]", "a1");
    rtf.AddPair("[A]", "a2");
    rtf.AddPair("[B]", "b1");
    rtf.AddPair("[B]", "b2");
    ASSERT_TRUE(rtf.AddBody());
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"), "{\\rtf1\r\n\\pard a1 b1\\par\r\n\\pard a2 b2\\par\r\n}\r\n");
}

// A table row on one line, as the full form's family table is: each copy of the row takes the
// next value of every repeated name; the first name's values count the rows, and a name with
// fewer values leaves its cell empty.
TEST_F(RtfEngine, ARowOfRepeatedNamesOnOneLineRepeatsInStep)
{
    prepare("{\\rtf1\n\\pard Titlu [T]\\par\n\\trowd [Nr]\\cell [Nume]\\cell [Cnp]\\cell [Rol]\\cell\\row\nGata\\par\n}\n");
    ASSERT_TRUE(rtf.StartDoc());
    rtf.AddPair("[T]", "t");
    for (const char *v : {"1", "2", "3"})
        rtf.AddPair("[Nr]", v);
    for (const char *v : {"Ana", "Dan", "Ion"})
        rtf.AddPair("[Nume]", v);
    for (const char *v : {"c1", "c2", "c3", "c4"})
        rtf.AddPair("[Cnp]", v);
    for (const char *v : {"fiu", "sot"})
        rtf.AddPair("[Rol]", v);
    ASSERT_TRUE(rtf.AddBody());
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"), "{\\rtf1\r\n\\pard Titlu t\\par\r\n"
                                   "\\trowd 1\\cell Ana\\cell c1\\cell fiu\\cell\\row\r\n"
                                   "\\trowd 2\\cell Dan\\cell c2\\cell sot\\cell\\row\r\n"
                                   "\\trowd 3\\cell Ion\\cell c3\\cell ..........\\cell\\row\r\n"
                                   "Gata\\par\r\n}\r\n");
}

// The [M] line opens one group more than it closes, so it is written once with "a" and the value
// "b" is left out.
TEST_F(RtfEngine, ALineWhoseBracesDoNotBalanceIsNotRepeated)
{
    // Each copy would open a group that the template closes only once.
    prepare("{\\rtf1\n\\pard {\\b [M]\\par\n}\\par\n}\n");
    ASSERT_TRUE(rtf.StartDoc());
    rtf.AddPair("[M]", "a");
    rtf.AddPair("[M]", "b");
    ASSERT_TRUE(rtf.AddBody());
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"), "{\\rtf1\r\n\\pard {\\b a\\par\r\n}\\par\r\n}\r\n");
}

TEST_F(RtfEngine, AddBodyUntilFillsUpToTheMarkerAndCopiesTheRestUnchanged)
{
    prepare("{\\rtf1{\\fonttbl{\\f0 Arial;}}\n"
            "\\pard Nume: [NUME]\\par\n"
            "{\\v terminoiu}Anexa [NUME]\\par\n"
            "Semnatura [CNP]\\par\n"
            "}\n");
    ASSERT_TRUE(rtf.StartDoc());
    rtf.AddPair("[NUME]", "Pop");
    rtf.AddPair("[CNP]", "1");
    ASSERT_TRUE(rtf.AddBodyUntil("terminoiu"));
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"),
              "{\\rtf1{\\fonttbl{\\f0 Arial;}}\r\n"
              "\\pard Nume: POP\\par\r\n"
              "{\\v }Anexa [NUME]\\par\r\n"
              "Semnatura [CNP]\\par\r\n"
              "}\r\n");  // the document closed once: the template's own closing brace is not copied
}

// With no marker to stop at, the call ends like AddBody: the template's closing brace is held back
// and EndDoc writes the only one.
TEST_F(RtfEngine, AddBodyUntilWithoutItsMarkerWritesTheWholeBody)
{
    prepare(kSmallTemplate);
    ASSERT_TRUE(rtf.StartDoc());
    rtf.AddPair("[NUME]", "Pop");
    ASSERT_TRUE(rtf.AddBodyUntil("terminoiu"));
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_TRUE(readFile("out.rtf").endsWith("Final\\par\r\n}\r\n"));
}

// The \pard inside the \header group must not count as the start of the body, or the page header
// would be repeated with every record.
TEST_F(RtfEngine, APageHeaderStaysInTheHeaderAndIsWrittenOnce)
{
    // Word writes the page header's paragraphs before the first paragraph of the text.
    prepare("{\\rtf1{\\fonttbl{\\f0 Arial;}}\n"
            "{\\header \\pard\\plain Primaria [UAT]\\par}\n"
            "\\pard Nume: [NUME]\\par\n"
            "}\n");
    ASSERT_TRUE(rtf.StartDoc());
    for (const char *name : {"Pop", "Ene"}) {
        if (QByteArray(name) == "Ene") {
            ASSERT_TRUE(rtf.AddPageBreak());
        }
        rtf.AddPair("[NUME]", name);
        ASSERT_TRUE(rtf.AddBody());
    }
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"),
              "{\\rtf1{\\fonttbl{\\f0 Arial;}}\r\n"
              "{\\header \\pard\\plain Primaria [UAT]\\par}\r\n"
              "\\pard Nume: POP\\par\r\n"
              "\\pard\\par \\page\r\n"
              "\\pard Nume: ENE\\par\r\n"
              "}\r\n");
}

// Three groups are still open where the template stops: the document, \b and \i. With the font
// table's two, the output needs five braces of each kind; none is escaped, so plain counting is
// enough.
TEST_F(RtfEngine, ATemplateCutShortStillGivesBalancedGroups)
{
    prepare("{\\rtf1{\\fonttbl{\\f0 Arial;}}\n\\pard {\\b {\\i text\\par\n");
    ASSERT_TRUE(rtf.StartDoc());
    ASSERT_TRUE(rtf.AddBody());
    ASSERT_TRUE(rtf.EndDoc());
    const QByteArray out = readFile("out.rtf");
    EXPECT_EQ(out.count('{'), out.count('}')) << out.toStdString();
}

// A refused StartDoc must also make AddBody and EndDoc fail, so a caller that ignores its result
// still cannot replace the old document.
TEST_F(RtfEngine, StartDocRefusesBrokenTemplatesAndLeavesTheOldDocument)
{
    struct Case {
        const char *why;
        // QByteArray() is null but QByteArray("") is not, which is how the loop tells a missing
        // template from an empty one.
        QByteArray templ;  // null: no template file at all
    } cases[] = {
        {"missing template", QByteArray()},
        {"empty template", QByteArray("")},
        {"not RTF", QByteArray("Nume: [NUME]\n")},
        {"no paragraph at all", QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\nText fara paragraf\n}\n")},
        {"a longer word is no paragraph", QByteArray("{\\rtf1\\pardeftab720 x\\\\pard y}")},
        {"closed before its first paragraph", QByteArray("{\\rtf1 x}\n\\pard y\n")},
    };
    for (const Case &c : cases) {
        writeFile("out.rtf", "OLD");
        // The previous case's template would otherwise still be there for a case that needs none.
        QFile::remove(path("model.rtf"));
        if (!c.templ.isNull())
            writeFile("model.rtf", c.templ);
        rtf.setRTFSursa(path("model.rtf"));
        rtf.setRTFDest(path("out.rtf"));
        EXPECT_FALSE(rtf.StartDoc()) << c.why;
        EXPECT_FALSE(rtf.errorString().isEmpty()) << c.why;
        EXPECT_FALSE(rtf.AddBody()) << c.why;
        EXPECT_FALSE(rtf.EndDoc()) << c.why;
        EXPECT_EQ(readFile("out.rtf"), "OLD") << c.why;
    }
}

// Until EndDoc succeeds the target keeps its old bytes, so a failure at any step before it costs
// nothing.
TEST_F(RtfEngine, TheDocumentReplacesTheDestinationOnlyWhenFinished)
{
    writeFile("out.rtf", "OLD");
    prepare(kSmallTemplate);
    ASSERT_TRUE(rtf.StartDoc());
    ASSERT_TRUE(rtf.AddBody());
    EXPECT_EQ(readFile("out.rtf"), "OLD");
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_TRUE(readFile("out.rtf").startsWith("{\\rtf1"));

    // The template removed between records: the body fails and the old file stays.
    writeFile("out.rtf", "OLD");
    // The paths set by prepare still hold, so the same engine can start another document without
    // setting them again.
    ASSERT_TRUE(rtf.StartDoc());
    // AddBody needs the template file after StartDoc too, so removing it here makes the body fail,
    // and EndDoc then refuses to finish.
    QFile::remove(rtf.RTFSursa());
    EXPECT_FALSE(rtf.AddBody());
    EXPECT_FALSE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"), "OLD");

    // A document may not be written over its own template.
    prepare(kSmallTemplate, QStringLiteral("model.rtf"));
    EXPECT_FALSE(rtf.StartDoc());
    EXPECT_EQ(readFile("model.rtf"), kSmallTemplate);
}

// A leftover runs from the \'aa escape to the blank or line feed right before a placeholder, and
// is dropped with that blank: "a\'aa\f1 [NUME] b" becomes "a[NUME] b". Without a placeholder
// there, the text stays.
TEST_F(RtfEngine, CleanTemplateDropsLeftoversBeforeAPlaceholderOnly)
{
    const struct {
        QByteArray in, out;
    } cases[] = {
        {"a\\'aa\\f1 [NUME] b", "a[NUME] b"},
        {"a\\'aa\\f1\n[NUME]", "a[NUME]"},
        {"a\\'aa x y", "a\\'aa x y"},            // no placeholder after the blank
        {"a\\'aa {\\b [X]}", "a\\'aa {\\b [X]}"},  // dropping "{\\b " would unbalance the groups
        {"\\'aa\\'aa [A]", "[A]"},               // both leftovers lead to the same placeholder
        {"end \\'aa", "end \\'aa"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TRTFReplace::CleanTemplate(c.in), c.out) << c.in.toStdString();

    // The same cleaning through StartDoc(true): the line becomes "Nume: [NUME]" before the pair is
    // applied, and the capitals give POP.
    prepare("{\\rtf1\n\\pard Nume: \\'aa\\f1 [NUME]\\par\n}\n");
    ASSERT_TRUE(rtf.StartDoc(true));
    rtf.AddPair("[Nume]", "Pop");
    ASSERT_TRUE(rtf.AddBody());
    ASSERT_TRUE(rtf.EndDoc());
    EXPECT_EQ(readFile("out.rtf"), "{\\rtf1\r\n\\pard Nume: POP\\par\r\n}\r\n");
    // Cleaning must leave no working file beside the template and the document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"model.rtf", "out.rtf"}));
}

// Names are tried from 0 upwards. Dispozitie0.rtf cannot be deleted, so the next is taken, and its
// old file is deleted already by PickDest.
TEST_F(RtfEngine, PickDestSkipsNamesThatCannotBeDeleted)
{
    // A non-empty folder stands for a document held open by another program.
    QDir(dir.path()).mkpath("Dispozitie0.rtf/x");
    writeFile("Dispozitie1.rtf", "old");
    ASSERT_TRUE(rtf.PickDest(dir.path(), "Dispozitie"));
    EXPECT_EQ(rtf.RTFDest(), path("Dispozitie1.rtf"));
    EXPECT_FALSE(QFile::exists(path("Dispozitie1.rtf")));

    // Number 0 is blocked already; with 1 to 99 blocked as well, PickDest runs out of names and
    // gives up.
    for (int n = 1; n < 100; ++n)
        QDir(dir.path()).mkpath(QStringLiteral("Dispozitie%1.rtf/x").arg(n));
    EXPECT_FALSE(rtf.PickDest(dir.path(), "Dispozitie"));
    EXPECT_TRUE(rtf.RTFDest().isEmpty());  // a following StartDoc cannot overwrite the last document
    EXPECT_FALSE(rtf.errorString().isEmpty());
}

// No target, a bare file name and a full path to a file that does not exist: each must be refused.
TEST_F(RtfEngine, OpenResultNeedsAnExistingDocumentWithAFolder)
{
    for (const QString &dest : {QString(), QStringLiteral("out.rtf"), path("missing.rtf")}) {
        rtf.setRTFDest(dest);
        EXPECT_FALSE(rtf.OpenResult()) << dest.toStdString();
    }
}

// Unescaped "{" minus unescaped "}", as a reader counts them.
int groupBalance(const QByteArray &rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // Skips the character after a backslash, so "\{" does not count, while in "\\{" the
        // backslash is the escaped one and the brace counts.
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}')
            --depth;
    }
    return depth;
}

// Templates and values built at random from the pieces that upset a line-based engine: every
// operation ends, and a document made with AddBody keeps its groups balanced.
TEST_F(RtfEngine, RandomTemplatesAndValuesNeverHangAndKeepGroupsBalanced)
{
    const char *pieces[] = {"{", "}", "\\", "\\{", "\\}", "\\pard", "\\pardeftab", "\\par ", "[A]", "[a]",
                            "[B]", "[", "]", "\\'aa", " ", "\n", "\r", "\r\n", "x", "terminoiu", "\xAA", "\xE3"};
    const char *values[] = {"", "[A]", "[B]", "{", "}", "\\", "\xC8\x98", "ab", "[A][B]", "A"};
    // The fixed seed draws the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(20261215);
    // Taking the array by reference keeps its length for std::size.
    auto pick = [&](auto &list) { return list[random() % std::size(list)]; };
    for (int round = 0; round < 250; ++round) {
        QByteArray templ = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\n";
        for (int i = int(random() % 60); i > 0; --i)
            templ += pick(pieces);
        prepare(templ);
        // Dividing by 3 and by 2 gives all four combinations within six rounds: round 0 has both,
        // 1 neither, 2 only the marker, 3 only the cleaning.
        const bool clean = round % 3 == 0;
        const bool untilMarker = round % 2 == 0;
        // A random template may well lack a usable \pard; refusing it is fine as long as a reason
        // is given.
        if (!rtf.StartDoc(clean)) {
            EXPECT_FALSE(rtf.errorString().isEmpty());
            continue;
        }
        for (int record = 0; record < 2; ++record) {
            if (record > 0) {
                ASSERT_TRUE(rtf.AddPageBreak());
            }
            // Up to five pairs over two names, so repeated names and lines with two runs come up
            // often.
            for (int i = int(random() % 6); i > 0; --i)
                rtf.AddPair(random() % 2 ? "[A]" : "[B]", QString::fromUtf8(pick(values)));
            ASSERT_TRUE(untilMarker ? rtf.AddBodyUntil("terminoiu") : rtf.AddBody()) << templ.toStdString();
        }
        ASSERT_TRUE(rtf.EndDoc()) << rtf.errorString().toStdString();
        // Left out for AddBodyUntil, which copies the template's own closing brace before EndDoc
        // adds another.
        if (!untilMarker) {
            EXPECT_EQ(groupBalance(readFile("out.rtf")), 0) << templ.toStdString();
        }
    }
}

}  // namespace
