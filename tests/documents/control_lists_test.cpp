// The three control lists: which rows each selects for a small data folder, the name split, the
// county abbreviation, the office's texts, an empty month; the filled workbooks read back by xlrd.

#include "reports/control_lists/control_lists.h"

#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "documents_test_support.h"

#include <QProcess>

using namespace vatrix;
using namespace vatrix::documents::test;

namespace {

struct Applicant {
    int key;
    int request;  // NR_CERE
    QString name, cnp;
    QString status = QStringLiteral("APROBAT");
    QString thermal = QStringLiteral("X");  // CUAJUT
    int monthOffset = 0;
    QString monthlyAid = QStringLiteral("413.11");  // VALMAX, in lei; CUANTUM is the percentage 80
    QString thermalClient = QString(), gasClient = QString(), electricClient = QString();  // CODCLT, CODCLG, CODCLE
};

// The income is text so that a member can have none at all, which is not the same input as "0".
struct Member {
    int key, application;
    QString name, cnp, income, relation;
};

class ControlListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.session->setWorkMonth(QStringLiteral("11.2026"));
        f.office.county = QStringLiteral("ALBA");
        f.office.uatName = QStringLiteral("Comuna \"Sat\"  Mare ");
    }
    void add(const Applicant &a)
    {
        f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, SUBSEMN, CNP, STATUT, CUAJUT, LOCALIT, "
                                          "ADRESA, NR_MEMBRI, VENITM, NR_DISP, CUANTUM, STCIV, SITSCOL, TVENIT, NRCAM, VALMAX, "
                                          "CODCLT, CODCLG, CODCLE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                           {a.key, f.session->workMonthKey() + a.monthOffset, a.request, a.name, a.cnp, a.status, a.thermal,
                            QStringLiteral("LOC%1").arg(a.key), QStringLiteral("STR. MARE %1").arg(a.key), 2,
                            QStringLiteral("350.25"), QStringLiteral("D%1").arg(a.key), QStringLiteral("80"), QStringLiteral("C"),
                            QStringLiteral("G"), QStringLiteral("700.50"), 3, a.monthlyAid, a.thermalClient, a.gasClient,
                            a.electricClient});
    }
    void add(const Member &m)
    {
        f.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,?,?,?,?,?)"),
                           {m.key, m.application, m.name, m.cnp, m.income, m.relation});
    }
    // approved with heating aid, with members; approved without heating aid and without members;
    // refused; another month; a member whose CNP is no number
    void addFolder()
    {
        add(Applicant{1, 20, "POPESCU ION VASILE", "1800101120011", "APROBAT", "X", 0, "413.11", "T1001", "G5"});
        add(Member{1, 1, "POPESCU ION VASILE", "1800101120011", "1200.50", "TITULAR"});
        add(Member{2, 1, "POPESCU MARIA", "2850203120012", "0", "SOTIE"});
        add(Member{3, 1, "POPESCU ANDREI", "5100315120013", "", "FIU"});
        add(Applicant{2, 10, "IONESCU", "1700505120014", "APROBAT", "", 0, "0", "", "GAZ77", "EL88"});
        add(Applicant{3, 5, "BARBU ANA", "2900606120015", "RESPINS"});
        add(Member{4, 3, "BARBU ANA", "2900606120015", "100", "TITULAR"});
        add(Applicant{4, 1, "ALTA LUNA", "1600707120016", "APROBAT", "X", -1});
        add(Member{5, 4, "ALTA LUNA", "1600707120016", "100", "TITULAR"});
        add(Applicant{5, 30, "ZAHARIA DAN", "1750808120017", "APROBAT", "X", 0, "208.5", "", "", "E9"});
        add(Member{6, 5, "ZAHARIA DAN", "17508O8120017", "300", "TITULAR"});
    }
    QJsonObject read(const QString &workFile)
    {
        EXPECT_TRUE(workFile.startsWith(f.temp)) << workFile.toStdString();  // the filler's work file
        return sheetOf(inspect(QStringLiteral("read_xls.py"), workFile), 0);
    }
    static QString text(const QJsonObject &sheet, int row, int column) { return cellOf(sheet, row, column)[1].toString(); }
    static double number(const QJsonObject &sheet, int row, int column)
    {
        const QJsonArray c = cellOf(sheet, row, column);
        EXPECT_EQ(c[0].toInt(), 2) << row << "," << column;
        return c[1].toDouble();
    }
    // The rows of the list from `first` down, each its columns' texts (numbers as xlrd gives them)
    static QList<QStringList> rows(const QJsonObject &sheet, int first, int columns)
    {
        QList<QStringList> out;
        for (int r = first; r <= sheet.value(QStringLiteral("rows")).toInt(); ++r) {
            QStringList row;
            for (int c = 1; c <= columns; ++c) {
                const QJsonArray cell = cellOf(sheet, r, c);
                row << (cell.isEmpty() || cell[0].toInt() == 6 ? QString()
                        : cell[0].toInt() == 2                 ? QString::number(cell[1].toDouble())
                                                               : cell[1].toString());
            }
            out << row;
        }
        return out;
    }
    // no temporary template copies are left behind
    QStringList leftovers() const
    {
        QStringList names;
        for (const QString &prefix : {QStringLiteral("ListP"), QStringLiteral("SitMem"), QStringLiteral("CBPR")})
            names += QDir(QDir(f.temp).filePath(QStringLiteral("TmpL226"))).entryList({prefix + u'*'}, QDir::Files);
        return names;
    }
    vatrix::testing::SessionFixture f;
};

TEST(ControlListsNames, TheNameSplitsAtTheFirstBlank)
{
    struct Case {
        const char *name, *family, *given;
    } cases[] = {
        {"POPESCU ION VASILE", "POPESCU", "ION VASILE"},
        {"IONESCU", "", "IONESCU"},  // no blank: all given names
        {"POP-IONESCU ANA-MARIA", "POP-IONESCU", "ANA-MARIA"},
        {"A B", "A", "B"},
        {"", "", ""},
    };
    // The split takes the first blank and nothing else: the hyphen in POP-IONESCU is part of the
    // name, and an empty name gives two empty parts.
    for (const Case &c : cases) {
        const SplitName split = splitPersonName(QString::fromUtf8(c.name));
        EXPECT_EQ(split.family, QString::fromUtf8(c.family)) << c.name;
        EXPECT_EQ(split.given, QString::fromUtf8(c.given)) << c.name;
    }
    // Of the 150 letters after the blank, 100 are kept.
    EXPECT_EQ(splitPersonName(QStringLiteral("X ") + QString(150, u'Y')).given, QString(100, u'Y'));  // at most 100
}

TEST(ControlListsCounty, EachCountyHasItsAbbreviation)
{
    struct Case {
        const char *county, *abbreviation;
    } cases[] = {{"ALBA", "AB"},     {"BUCURESTI", "B"}, {"SECTOR 1", "B"}, {"SECTOR 6", "B"}, {"MURES", "MS"},
                 {"VRANCEA", "VN"},  {"CALARASI", "CL"}, {"GIURGIU", "GR"}, {"", ""},          {"NICIUNUL", ""}};
    // Bucharest and its sectors share B. An empty or unknown county has no abbreviation, and the
    // problem text must be present in exactly those cases, since the list has a column that needs
    // the abbreviation.
    for (const Case &c : cases) {
        OfficeSettings office;
        office.county = QString::fromLatin1(c.county);
        EXPECT_EQ(countyAbbreviation(office), QString::fromLatin1(c.abbreviation)) << c.county;
        EXPECT_EQ(riskControlProblem(office).isEmpty(), *c.abbreviation != 0) << c.county;
    }
    // A county added to one list without the other would break this equality.
    ASSERT_EQ(OfficeSettings::countyAbbreviations().size(), OfficeSettings::counties().size());
    OfficeSettings none;
    EXPECT_EQ(riskControlProblem(none), QStringLiteral("\rNu ati ales la Administrare Judetul!"));
}

TEST_F(ControlListsTest, PersonsListHasTheMembersOfApprovedApplicationsWithHeatingAid)
{
    addFolder();
    QString workFile, error;
    ASSERT_TRUE(buildPersonsAgeList(*f.session, f.session->workMonthKey(), false, &workFile, &error)) << error.toStdString();
    const QJsonObject sheet = read(workFile);
    EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("ListaPers"));
    EXPECT_EQ(text(sheet, 1, 1), QStringLiteral("LISTA PERSOANELOR BENEFICIARE DE AJUTOARE DE CALDURA"));
    EXPECT_EQ(formulaOf(sheet, 2, 4), QStringLiteral("TODAY()"));
    const QList<QStringList> expected = {
        {"1", "POPESCU ION VASILE", "1800101120011", "1200.5", "TITULAR"},
        {"2", "POPESCU MARIA", "2850203120012", "", "SOTIE"},  // an income of 0 stays blank
        {"3", "POPESCU ANDREI", "5100315120013", "", "FIU"},
        {"4", "ZAHARIA DAN", "17508O8120017", "300", "TITULAR"},
    };
    EXPECT_EQ(rows(sheet, 6, 5), expected);
    // the age and birth-date formulas come with every row, each on its own CNP (as xlrd shows
    // them, whole numbers with ".0"): whole years by birthday; the century by the first digit, for
    // residents and foreigners (7, 8, 9) the 2000s unless that date is after today
    const QString age = QStringLiteral("YEAR(TODAY())-YEAR(G%1)-IF(MONTH(TODAY())*100.0+DAY(TODAY())<MONTH(G%1)*100.0+DAY(G%1),1.0,0.0)");
    const QString yy = QStringLiteral("VALUE(MID(C%1,2.0,2.0))"), mmdd = QStringLiteral("VALUE(MID(C%1,4.0,2.0)),VALUE(MID(C%1,6.0,2.0))");
    const QString first = QStringLiteral("VALUE(LEFT(C%1,1.0))");
    const QString birth = QStringLiteral("DATE(IF(") + first + QStringLiteral(">6.0,IF(DATE(2000.0+") + yy + u',' + mmdd
                          + QStringLiteral(")>TODAY(),1900.0,2000.0),IF(") + first + QStringLiteral(">4.0,2000.0,IF(") + first
                          + QStringLiteral(">2.0,1800.0,1900.0)))+") + yy + u',' + mmdd + u')';
    for (int r = 6; r <= 9; ++r) {
        EXPECT_EQ(formulaOf(sheet, r, 6), QString(age).arg(r)) << r;
        EXPECT_EQ(formulaOf(sheet, r, 7), QString(birth).arg(r)) << r;
    }
    EXPECT_TRUE(isBlank(sheet, 6, 8));  // the marker is gone
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(ControlListsTest, MembersSituationSplitsNamesAndShowsApplicantsWithoutMembersOnce)
{
    addFolder();
    QString workFile, error;
    ASSERT_TRUE(buildMembersSituation(*f.session, f.session->workMonthKey(), false, &workFile, &error)) << error.toStdString();
    const QJsonObject sheet = read(workFile);
    EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Situatia Membrilor"));
    EXPECT_EQ(text(sheet, 3, 2), QStringLiteral("NUME TITULAR"));
    // ordered by family name, given names, CNP, then the members' names; the approved applications
    // with or without heating aid, refused ones and other months left out
    const QList<QStringList> expected = {
        {"1", "", "IONESCU", "1700505120014", "", "", "", "LOC2"},
        {"2", "POPESCU", "ION VASILE", "1800101120011", "POPESCU", "ANDREI", "5100315120013", "LOC1"},
        {"3", "POPESCU", "ION VASILE", "1800101120011", "POPESCU", "ION VASILE", "1800101120011", "LOC1"},
        {"4", "POPESCU", "ION VASILE", "1800101120011", "POPESCU", "MARIA", "2850203120012", "LOC1"},
        {"5", "ZAHARIA", "DAN", "1750808120017", "ZAHARIA", "DAN", "17508O8120017", "LOC5"},
    };
    EXPECT_EQ(rows(sheet, 4, 8), expected);
    EXPECT_TRUE(isBlank(sheet, 4, 9));
    EXPECT_TRUE(leftovers().isEmpty());
    // the sorting table is gone: a second run gives the same rows, not twice as many
    ASSERT_TRUE(buildMembersSituation(*f.session, f.session->workMonthKey(), false, &workFile, &error)) << error.toStdString();
    EXPECT_EQ(rows(read(workFile), 4, 8), expected);
}

TEST_F(ControlListsTest, RiskControlListsTheApprovedApplicationsWithTheOfficeAndTheChosenMonth)
{
    addFolder();
    QString workFile, error;
    ASSERT_TRUE(buildRiskControlList(*f.session, f.session->workMonthKey(), {QStringLiteral("01"), 2027}, false, &workFile,
                                     &error))
        << error.toStdString();
    const QJsonObject sheet = read(workFile);
    EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("CSL"));
    // by request number; the month chosen is only written into its columns, the work month selects.
    // Under "Cuantum lunar -lei-" the monthly aid in lei, never the percentage (80 in every row);
    // a household without the thermal-energy aid has none. The client code: the thermal energy
    // supplier's, else those of gas and electricity.
    EXPECT_EQ(text(sheet, 4, 9), QStringLiteral("Cuantum lunar -lei-"));
    EXPECT_EQ(text(sheet, 5, 9), QStringLiteral("Buget de stat"));
    EXPECT_EQ(text(sheet, 4, 5), QStringLiteral("Cod furnizor/ client"));
    const QList<QStringList> expected = {
        {"1", "IONESCU", "1700505120014", "STR. MARE 2 LOC2 JUD ALBA", "GAZ77 / EL88", "2", "350.25", "D2", "", "0", "AB",
         "Comuna Sat Mare", "01", "2027", "C", "G", "700.5", "3"},
        {"2", "POPESCU ION VASILE", "1800101120011", "STR. MARE 1 LOC1 JUD ALBA", "T1001", "2", "350.25", "D1", "413.11", "0",
         "AB", "Comuna Sat Mare", "01", "2027", "C", "G", "700.5", "3"},
        {"3", "ZAHARIA DAN", "1750808120017", "STR. MARE 5 LOC5 JUD ALBA", "E9", "2", "350.25", "D5", "208.5", "0", "AB",
         "Comuna Sat Mare", "01", "2027", "C", "G", "700.5", "3"},
    };
    EXPECT_EQ(number(sheet, 7, 9), 413.11);
    EXPECT_EQ(rows(sheet, 6, 18), expected);
    EXPECT_EQ(cellOf(sheet, 6, 13)[0].toInt(), 1);  // the month as text ("01"), the year as a number
    EXPECT_EQ(number(sheet, 6, 14), 2027);
    EXPECT_TRUE(isBlank(sheet, 6, 19));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The folder has applications that would be listed, so the missing county is the one reason for
// the refusal. It must come before a work file is made, which the empty path shows.
TEST_F(ControlListsTest, RiskControlWantsTheCounty)
{
    addFolder();
    f.office.county.clear();
    QString workFile, error;
    EXPECT_FALSE(buildRiskControlList(*f.session, f.session->workMonthKey(), {QStringLiteral("11"), 2026}, false, &workFile,
                                      &error));
    EXPECT_EQ(error, QStringLiteral("\rNu ati ales la Administrare Judetul!"));
    EXPECT_TRUE(workFile.isEmpty());
}

TEST_F(ControlListsTest, AMonthWithoutApplicationsGivesEmptyLists)
{
    addFolder();
    // Five months on there is not a single application. Such a month is no error: each list must
    // still be built, with its headings and without data.
    const int empty = f.session->workMonthKey() + 5;
    QString workFile, error;
    ASSERT_TRUE(buildPersonsAgeList(*f.session, empty, false, &workFile, &error)) << error.toStdString();
    QJsonObject sheet = read(workFile);
    for (int c = 1; c <= 8; ++c)  // the template row emptied, its formulas too
        EXPECT_TRUE(isBlank(sheet, 6, c)) << c;
    EXPECT_TRUE(formulaOf(sheet, 6, 6).isEmpty());
    // The headings stay: emptying must not reach above the first data row.
    EXPECT_EQ(text(sheet, 4, 2), QStringLiteral("Nume si prenume"));
    ASSERT_TRUE(buildMembersSituation(*f.session, empty, false, &workFile, &error)) << error.toStdString();
    sheet = read(workFile);
    // This list starts at row 4, the other two at row 6.
    for (int c = 1; c <= 9; ++c)
        EXPECT_TRUE(isBlank(sheet, 4, c)) << c;
    ASSERT_TRUE(buildRiskControlList(*f.session, empty, {QStringLiteral("11"), 2026}, false, &workFile, &error))
        << error.toStdString();
    sheet = read(workFile);
    for (int c = 1; c <= 19; ++c)
        EXPECT_TRUE(isBlank(sheet, 6, c)) << c;
}

// The temporary folder on a disk that fills up: the list is not made, the failure is told, and no
// half workbook or template copy is left.
TEST_F(ControlListsTest, AFullDiskIsToldAndLeavesNoHalfWorkbook)
{
    QTemporaryDir mountPoint;
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint.path()});
    // Mounting needs rights that a test run may lack; the test is then skipped instead of failing.
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    // Unmounts in its destructor, so it also happens when a check leaves the function early. It is
    // declared after mountPoint and so runs before that folder is removed, which would fail while
    // the disk is mounted on it.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint.path()};

    addFolder();
    // Adds 1500 members to application 1, which is approved with heating aid, so all of them go
    // into the list and make it too large for the 64 KB disk. One transaction spares a commit for
    // each row. The number is padded to six digits to keep the CNP at 13: 100 gives 5100315000100.
    f.store->db().transaction([&] {
        for (int k = 100; k < 1600; ++k)
            add(Member{k, 1, QStringLiteral("POPESCU MEMBRU %1").arg(k), QStringLiteral("5100315%1").arg(k, 6, 10, QChar(u'0')),
                       QStringLiteral("10"), QStringLiteral("FIU")});
    });
    // A second session over the same data and store, with just its temporary folder on the small
    // disk. It has to be given the work month itself, as the one set in SetUp belongs to the
    // fixture's session.
    Session session({f.program, f.data, f.data, mountPoint.path(), QString()}, *f.settings, *f.store, f.office,
                    QStringLiteral("TEST - tester"));
    session.setWorkMonth(QStringLiteral("11.2026"));
    QString workFile, error;
    EXPECT_FALSE(buildPersonsAgeList(session, session.workMonthKey(), false, &workFile, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("XLSTmp"))) << error.toStdString();  // the workbook, not its template
    QStringList left;
    // An empty file is tolerated; one with content counts as a half-written workbook or a
    // forgotten template copy.
    for (const QString &name : QDir(QDir(mountPoint.path()).filePath(QStringLiteral("TmpL226"))).entryList(QDir::Files))
        if (QFileInfo(QDir(mountPoint.path()).filePath(QStringLiteral("TmpL226/") + name)).size() > 0)
            left << name;
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString() << " " << error.toStdString();
}

}  // namespace
