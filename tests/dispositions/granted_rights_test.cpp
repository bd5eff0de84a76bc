// A separate disposition states only the rights it grants: the template's blocks are kept or
// dropped by the application, an office's older template without blocks fills as it always did,
// and a template whose blocks are wrong is refused before anything is written.

#include "reports/dispositions/dispositions.h"
#include "reports/dispositions/dispositions_blocks.h"

#include "dispositions_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

QByteArray lines(std::initializer_list<const char *> all)
{
    QByteArray out;
    for (const char *line : all)
        out += QByteArray(line) + "\r\n";
    return out;
}

TEST(TemplateBlocks, KeptAndDroppedByTheirConditions)
{
    const QHash<QString, bool> conditions{{"AJUTOR", true}, {"FARA AJUTOR", false}, {"GAZE", false}, {"LEMNE", true}};
    const QByteArray rtf = lines({"{\\rtf1", "\\pard A\\par", "\\pard [DACA AJUTOR]\\par", "\\pard B {\\b [NUME]}\\par",
                                  "\\pard [DACA GAZE]\\par", "\\trowd\\cellx100", "\\pard\\intbl {\\b G}\\cell", "\\row",
                                  "\\pard [SFARSIT GAZE]\\par", "\\pard [DACA LEMNE]\\par", "\\pard L\\par",
                                  "\\pard [SFARSIT LEMNE]\\par", "\\pard [SFARSIT AJUTOR]\\par", "\\pard [DACA FARA AJUTOR]\\par",
                                  "\\pard F\\par", "\\pard [SFARSIT FARA AJUTOR]\\par", "\\pard Z\\par", "}"});
    EXPECT_TRUE(HasTemplateBlocks(rtf));
    QString error;
    const std::optional<QByteArray> kept = KeepTemplateBlocks(rtf, conditions, &error);
    ASSERT_TRUE(kept) << error.toStdString();
    EXPECT_EQ(*kept, lines({"{\\rtf1", "\\pard A\\par", "\\pard B {\\b [NUME]}\\par", "\\pard L\\par", "\\pard Z\\par", "}"}));

    // A block inside a dropped one goes with it, whatever its own condition.
    QHash<QString, bool> noAid = conditions;
    noAid["AJUTOR"] = false;
    noAid["FARA AJUTOR"] = true;
    EXPECT_EQ(KeepTemplateBlocks(rtf, noAid, &error), lines({"{\\rtf1", "\\pard A\\par", "\\pard F\\par", "\\pard Z\\par", "}"}));

    // Without markers the template is what it was, byte for byte, its line ends too.
    const QByteArray plain = "{\\rtf1\r\\pard [NUME] [SUMA] %\\par\n\\pard [DACA]\\par\r\n}";
    EXPECT_FALSE(HasTemplateBlocks(plain));
    EXPECT_EQ(KeepTemplateBlocks(plain, conditions, &error), plain);
}

TEST(TemplateBlocks, WrongBlocksAreRefusedWithTheLine)
{
    const QHash<QString, bool> conditions{{"AJUTOR", false}, {"GAZE", true}};
    const struct {
        QByteArray rtf;
        const char *why;
    } cases[] = {
        {lines({"{\\rtf1", "\\pard [DACA AJUTORR]\\par", "\\pard [SFARSIT AJUTORR]\\par", "}"}),
         "Blocul [DACA AJUTORR] nu este cunoscut (randul 2 al modelului)"},
        {lines({"{\\rtf1", "\\pard [DACA AJUTOR]\\par", "\\pard x\\par", "}"}),
         "Blocul [DACA AJUTOR] nu are [SFARSIT AJUTOR] (randul 4 al modelului)"},
        {lines({"{\\rtf1", "\\pard [DACA AJUTOR]\\par", "\\pard [DACA GAZE]\\par", "\\pard [SFARSIT AJUTOR]\\par",
                "\\pard [SFARSIT GAZE]\\par", "}"}),
         "Marcajul [SFARSIT AJUTOR] nu inchide blocul deschis (randul 4 al modelului)"},
        {lines({"{\\rtf1", "\\pard [SFARSIT GAZE]\\par", "}"}),
         "Marcajul [SFARSIT GAZE] nu inchide blocul deschis (randul 2 al modelului)"},
        // Dropping half a group would tear the document.
        {lines({"{\\rtf1", "\\pard [DACA AJUTOR]\\par", "{\\b x\\par", "\\pard [SFARSIT AJUTOR]\\par", "}\\par", "}"}),
         "Blocul AJUTOR nu se poate lasa deoparte: acoladele lui nu se inchid (randul 4 al modelului)"},
        {lines({"{\\rtf1", "{\\pard [DACA GAZE]\\par", "}\\pard [SFARSIT GAZE]\\par", "}"}),
         "Marcajul [DACA GAZE] nu este un paragraf de sine statator (randul 2 al modelului)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QString error;
        EXPECT_FALSE(KeepTemplateBlocks(c.rtf, conditions, &error));
        EXPECT_EQ(error, QString::fromLatin1(c.why));
    }
    // Escaped braces are text: such a block balances.
    QString error;
    EXPECT_TRUE(KeepTemplateBlocks(lines({"{\\rtf1", "\\pard [DACA AJUTOR]\\par", "\\pard \\{ \\\\\\par",
                                          "\\pard [SFARSIT AJUTOR]\\par", "}"}),
                                   conditions, &error))
        << error.toStdString();
}

struct GrantedRights : DispositionsFixture, ::testing::Test {
    void SetUp() override
    {
        if (!haveUnrtf())
            GTEST_SKIP() << "unrtf is not installed";
        // A household with the heating aid at 80 % and the gas supplement, one with the gas supplement only.
        add({.key = 1, .name = "MIHAI TERMIC", .number = "12", .cnp = "1790101123456", .percent = "80", .gas = "45.5"});
        add({.key = 2, .name = "ANA GAZ", .number = "13", .withAid = "", .percent = "0", .gas = "45.5"});
        store->db().exec(QStringLiteral("UPDATE Cereri SET TARIF=0, VALMAX=0, TOTAL=0 WHERE NRCRT=2"));
        store->db().exec(QStringLiteral("UPDATE Cereri SET CUMODIF='X' WHERE NRCRT IN (1, 2)"));
    }
    // The text of each page, the dispositions numbered `first` to `last`.
    QStringList pages(DispositionKind kind, qint64 first, qint64 last)
    {
        const DispositionOutcome done =
            writeSeparateDispositions(*store, office, kDocumentMonth, {kind, first, last, QDate(2026, 12, 1)}, data, temp);
        EXPECT_EQ(done.status, DispositionOutcome::Written) << done.message.toStdString();
        const QString text = rtfText(done.path);
        EXPECT_EQ(placeholdersIn(text), QStringList());
        QStringList out = text.split(QStringLiteral("DISPOZI"));
        out.removeFirst();  // before the first heading
        return out;
    }
};

// The article numbers of a page, in their order.
QList<int> articles(const QString &page)
{
    QList<int> numbers;
    static const QRegularExpression article(QStringLiteral("Art\\. (\\d+)\\."));
    for (auto it = article.globalMatch(page); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    return numbers;
}

const char *const kHeatingAidOnly[] = {"art. 6 alin. (2)", "lit. j", "Procentul de compensare", "Tariful", "Ajutorul lunar maxim",
                                       "rul de luni", "Total pe perioada", "ajutorul pentru ", "Ajutorul pentru "};

TEST_F(GrantedRights, EachDispositionPrintsOnlyTheRightsItGrants)
{
    store->db().exec(QStringLiteral("UPDATE Cereri SET CUMODIF='' WHERE NRCRT=1"));
    for (const DispositionKind kind : {DispositionKind::Establishment, DispositionKind::Modification}) {
        SCOPED_TRACE(kind == DispositionKind::Establishment ? "establishment" : "modification");
        // Both households in one document when the kind allows it: the second page is filled
        // from its own blocks, not from the first's.
        store->db().exec(QStringLiteral("UPDATE Cereri SET CUMODIF=? WHERE NRCRT IN (1, 2)"),
                         {kind == DispositionKind::Modification ? QStringLiteral("X") : QString()});
        const QStringList both = pages(kind, 12, 13);
        ASSERT_EQ(both.size(), 2);
        const QString &thermal = both[0];
        const QString &gasOnly = both[1];
        ASSERT_TRUE(thermal.contains("MIHAI TERMIC") && gasOnly.contains("ANA GAZ"));

        for (const char *text : {"art. 6 alin. (2) lit. c", "Procentul de compensare (lit. c)", "80 %", "254.325 lei",
                                 "312.80 lei", "1251 lei", "Gaze naturale\t45.5", "suplimentul pentru energie"})
            EXPECT_TRUE(thermal.contains(QString::fromLatin1(text))) << text << "\n" << thermal.toStdString();
        for (const char *text : kHeatingAidOnly)
            EXPECT_FALSE(gasOnly.contains(QString::fromLatin1(text))) << text << "\n" << gasOnly.toStdString();
        EXPECT_TRUE(gasOnly.contains(QStringLiteral("Gaze naturale\t45.5"))) << gasOnly.toStdString();
        EXPECT_TRUE(gasOnly.contains(QStringLiteral("Legii nr. 226/2021")));
        // A supplement not granted is no row of 0.
        for (const QString &page : both) {
            EXPECT_FALSE(page.contains(QStringLiteral("Combustibili solizi")));
            EXPECT_FALSE(page.contains(QStringLiteral("Energie electric")));
            EXPECT_FALSE(page.contains(QStringLiteral("Energie termic")));
            EXPECT_FALSE(page.contains(QStringLiteral("[DACA")) || page.contains(QStringLiteral("[SFARSIT")));
            EXPECT_EQ(articles(page), (QList<int>{1, 2, 3, 4, 5}));
        }
    }
}

TEST_F(GrantedRights, AHeatingAidWithoutSupplementPrintsNoSupplementTable)
{
    store->db().exec(QStringLiteral("UPDATE Cereri SET SUMAG=0, CUMODIF='' WHERE NRCRT=1"));
    const QStringList page = pages(DispositionKind::Establishment, 12, 12);
    ASSERT_EQ(page.size(), 1);
    EXPECT_TRUE(page[0].contains(QStringLiteral("Procentul de compensare (lit. c)")));
    EXPECT_FALSE(page[0].contains(QStringLiteral("Supliment pentru energie")));
    EXPECT_FALSE(page[0].contains(QStringLiteral("suplimentul pentru energie")));
    EXPECT_EQ(articles(page[0]), (QList<int>{1, 2, 3, 4, 5}));
}

TEST_F(GrantedRights, AnOlderTemplateWithoutBlocksStillFills)
{
    QFile custom(QDir(data).filePath("Modificare.rtf"));
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly | QIODevice::Truncate));
    custom.write("{\\rtf1\\ansi\\deff0\r\n\\pard [NUME] lit. [Litera] [SUMA] %|[SG] [SUMAG]\\par\r\n}\r\n");
    custom.close();
    const QStringList written = QString(rtfText(writeSeparateDispositions(*store, office, kDocumentMonth,
                                                                          {DispositionKind::Modification, 12, 13, QDate(2026, 12, 1)},
                                                                          data, temp)
                                                    .path))
                                    .split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(written.contains(QStringLiteral("MIHAI TERMIC lit. c 80 %|X 45.5"))) << written.join(u'\n').toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("ANA GAZ lit. j 0 %|X 45.5"))) << written.join(u'\n').toStdString();
}

TEST_F(GrantedRights, AWrongTemplateIsToldAndNothingIsWritten)
{
    QFile custom(QDir(data).filePath("Modificare.rtf"));
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly | QIODevice::Truncate));
    custom.write("{\\rtf1\\ansi\\deff0\r\n\\pard [DACA AJUTOR]\\par\r\n\\pard [NUME]\\par\r\n}\r\n");
    custom.close();
    const QStringList before = filesIn(temp);
    const DispositionOutcome done =
        writeSeparateDispositions(*store, office, kDocumentMonth, {DispositionKind::Modification, 12, 13, QDate(2026, 12, 1)}, data, temp);
    EXPECT_EQ(done.status, DispositionOutcome::Failed);
    EXPECT_EQ(done.title, "Listare Dispozitii");
    EXPECT_TRUE(done.message.contains(QStringLiteral("Modificare.rtf este gresit: Blocul [DACA AJUTOR] nu are [SFARSIT AJUTOR]")))
        << done.message.toStdString();
    EXPECT_EQ(filesIn(temp), before);
}

// The template's copies for each combination of rights are written to the temporary folder; when
// they cannot be, nothing is written and the document of an earlier print stays.
TEST_F(GrantedRights, ACopyOfTheTemplateThatCannotBeWrittenWritesNothing)
{
    const QString earlier = QDir(temp).filePath(QStringLiteral("Dispozitie0.rtf"));
    ASSERT_TRUE(QDir().mkpath(temp));
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 earlier}");
    file.close();
    QFile notAFolder(QDir(data).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", notAFolder.fileName().toLocal8Bit());
    const DispositionOutcome done =
        writeSeparateDispositions(*store, office, kDocumentMonth, {DispositionKind::Modification, 12, 13, QDate(2026, 12, 1)}, data, temp);
    qputenv("TMPDIR", before);
    EXPECT_EQ(done.status, DispositionOutcome::CannotWrite);
    EXPECT_TRUE(done.message.startsWith(QStringLiteral("Nu pot scrie pe harddisk!\rNu pot scrie copia modelului")))
        << done.message.toStdString();
    EXPECT_EQ(filesIn(temp), QStringList{QStringLiteral("Dispozitie0.rtf")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "{\\rtf1 earlier}");
}

}  // namespace
