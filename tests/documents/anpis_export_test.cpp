// The ANPIS XML export: which applications and members go in and in what order, every element
// and attribute of a small month against the whole expected text, read back by xmllint; the
// percentage, rounding and month edge cases; write failures that keep the old file; the
// vatrix-cli command.

#include "reports/anpis/anpis_export.h"

#include "../cli/cli_test_support.h"
#include "../fault_injection.h"
#include "core/session.h"

#include <QDirIterator>
#include <QXmlStreamReader>

#include <sys/mount.h>

using namespace vatrix;
using vatrix::cli::testing::CliRun;
using vatrix::cli::testing::DataFolder;
using vatrix::cli::testing::runCli;

namespace {

// One row of Cereri in the order the tests spell it out: the initialisers are positional, so a
// field put in the middle shifts the values of the calls below. The fields are QVariant because an
// unset one has to reach the table as null and not as an empty text or a 0; the four supplements
// default to "0" and the status to APROBAT, so a short initialiser gives an approved application
// without supplements.
struct Application {
    int key;
    QString month;
    QVariant number, date, cnp, name, total;
    QVariant wood = QStringLiteral("0"), electricity = QStringLiteral("0"), gas = QStringLiteral("0"),
             thermal = QStringLiteral("0");
    QVariant under14 = {}, from14 = {}, members = {}, locality = {}, address = {}, rooms = {}, income = {}, perMember = {};
    QVariant status = QStringLiteral("APROBAT");
};

// One row of Oameni. The application field holds the NRCRT of the Cereri row the person belongs
// to; nothing here checks that such a row exists.
struct Member {
    int key, application;
    QString name, cnp, relation;
    QVariant income;
};

// Holds a data folder, the office and a session over both, plus a separate output folder, so that
// a check on what the export left behind never meets the data files.
class AnpisExportTest : public ::testing::Test {
protected:
    // County and fiscal code are set twice: in the office struct, which the session gets for
    // direct calls of exportAnpis, and in the stored settings, which the command line run at the
    // end works from. If the two differed, the tool could not produce the same text and the same
    // file name.
    void SetUp() override
    {
        office.county = QStringLiteral("ALBA");
        office.fiscalCode = QStringLiteral("4562198");
        office.uatName = QStringLiteral("ALBESTI");
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("JUDET"), office.county);
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), office.fiscalCode);
        session = std::make_unique<Session>(Session::Folders{folder.root.path(), folder.data, folder.data, folder.root.filePath("Temp"), {}},
                                            *folder.settings, *folder.store, office, QStringLiteral("TEST - tester"));
    }

    // The values are bound by position, so the column list, the twenty question marks and the list
    // of fields must keep the same order. MonthKey turns "11.2026" into the number kept in
    // LUNACRT.
    void add(const Application &a)
    {
        folder.store->db().exec(
            QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, DATACERE, CNP, SUBSEMN, COPII14, COPII18, NR_MEMBRI, "
                           "LOCALIT, ADRESA, NRCAM, TVENIT, VENITM, TOTAL, SUMAL, SUMAE, SUMAG, SUMAT, STATUT) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {a.key, MonthKey(a.month), a.number, a.date, a.cnp, a.name, a.under14, a.from14, a.members, a.locality, a.address,
             a.rooms, a.income, a.perMember, a.total, a.wood, a.electricity, a.gas, a.thermal, a.status});
    }
    // Fills the columns that Application has no field for. The key is appended after the values
    // because the WHERE mark is the last one in the statement; the values must follow the order of
    // the marks in the assignments.
    void set(int key, const QString &assignments, const QVariantList &values)
    {
        QVariantList params = values;
        params << key;
        folder.store->db().exec(QStringLiteral("UPDATE Cereri SET ") + assignments + QStringLiteral(" WHERE NRCRT=?"), params);
    }
    void add(const Member &m)
    {
        folder.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,?,?,?,?,?)"),
                                {m.key, m.application, m.name, m.cnp, m.income, m.relation});
    }

    // Two applications exported out of four: one rejected but with an aid and no members, one with
    // members out of order, supplements on both sides of the rounding and markup in its address.
    void addMonth()
    {
        // Goes in although it is RESPINS, because its aid of 40 is what counts. The counts of
        // children are null, which must read as 0: nrcop is "0" and nrmaj is 1 - 0 = "1".
        add(Application{11, "11.2026", 3, "2026-11-02", "2900202000033", "ENE ANA", "40", "0", "0", "0", "0",
                        {}, {}, 1, "SAT NOU", "NR. 5", 1, "800", "800", "RESPINS"});
        // Its key 10 is lower than 11 but its number 7 is higher than 3, so it must come second.
        // Children are 1 + 1 = 2 and adults 3 - 2 = 1. Of the supplements 0.4 and 0.5 round to 0
        // and are left out, while 1.5 rounds to 2 and 30 stays, which leaves the electric and the
        // thermal one.
        add(Application{10, "11.2026", 7, "2026-11-03", "1800101000011", "POP ION", "250.5", "0.4", "1.5", "0.5", "30",
                        1, 1, 3, "ALBESTI", "STR. \"MARE\" NR. 3 <BL> & A", 2, "1502.00", "500.67"});
        set(10, QStringLiteral("FURNT=?, CODCLT=?, NR_DISP=?, DATADISP=?, CNPE=?, FURNE=?, PODE=?, CODCLE=?, CNPG=?, FURNG=?, "
                               "PODG=?, CODCLG=?, CNPT=?, STCIV=?, SITPROF=?"),
            {"TERMO SA", "T-77", "12", "2026-11-20", "2800101000022", "ENEL", "POD1", "CE1", "1800101000011", "GAZ SA", "POD2",
             "CG1", "1800101000011", "C", "SALARIAT"});
        // The aid is 0 and the 100 is the wood supplement: a supplement alone does not bring an
        // application into the export. The next one has an aid of 90 but belongs to October.
        add(Application{12, "11.2026", 1, "2026-11-01", "1700101000011", "FARA AJUTOR", "0", "100"});
        add(Application{13, "10.2026", 2, "2026-10-01", "1700101000022", "ALTA LUNA", "90"});
        // The members are added with keys 5, 2, 9 and are expected as 2, 5, 9, so neither the
        // order of insertion nor the holder coming first can pass for the right order.
        add(Member{5, 10, "POP ION", "1800101000011", "beneficiar", "1000.5"});
        add(Member{2, 10, "MARIA", "2850505000044", "sotie", "1.5"});
        add(Member{9, 10, "POP ANA MARIA", "6100101000055", "fiica", "0"});
        add(Member{3, 12, "FARA AJUTOR", "1700101000011", "beneficiar", "700"});
        add(Member{4, 13, "ALTA LUNA", "1700101000022", "beneficiar", "900"});
    }

    // The file name is built from the fiscal code set in SetUp; a change of one needs the change
    // of the other.
    QString target(const QString &in) const { return QDir(in).filePath(QStringLiteral("Date_4562198v2.xml")); }

    DataFolder folder;
    OfficeSettings office = OfficeSettings::defaults();
    // Declared after folder and office so that it is destroyed before them; it is built from the
    // settings and the store that folder holds.
    std::unique_ptr<Session> session;
    QTemporaryDir out;
};

const char *const kExpected = R"(<?xml version="1.0" encoding="UTF-8"?>
<date judet="ALBA" cifuat="4562198" primaria="ALBESTI" nrCereri="2" anul="2026" luna="11">
  <cereri idCerere="1" nrinreg="3" datareg="02.11.2026" cnpt="2900202000033" titcont="ENE ANA" iban="" banca="" datacer="02.11.2026" nrcop="0" nrmaj="1">
    <cereriAdr localitate="SAT NOU" strada="NR. 5" numar="" bl="" sc="" et="" ap="" sector="" email="" telefon="" modloc="casa cu curte" nrcam="1" rjloc="proprietate personala" provloc="mostenire" tiploc="TIP B"/>
    <cereriAprb nrmembri="1" vt="800" vm="800"/>
    <drepturi>
      <drepturiAI cnpctr="2900202000033" tipaj="termica" furnizor="" codabonat="" codloc="" procent="40" valref="40" nrdisp="" datadisp=""/>
    </drepturi>
    <persoane nrpersoane="0" venitpers="0"/>
    <venituri lunav="10" vt="800">
      <venituriC codv="31" sumav="800"/>
    </venituri>
  </cereri>
  <cereri idCerere="2" nrinreg="7" datareg="03.11.2026" cnpt="1800101000011" titcont="POP ION" iban="" banca="" datacer="03.11.2026" nrcop="2" nrmaj="1">
    <cereriAdr localitate="ALBESTI" strada="STR. &quot;MARE&quot; NR. 3 &lt;BL&gt; &amp; A" numar="" bl="" sc="" et="" ap="" sector="" email="" telefon="" modloc="casa cu curte" nrcam="2" rjloc="proprietate personala" provloc="mostenire" tiploc="TIP B"/>
    <cereriAprb nrmembri="3" vt="1502" vm="500.67"/>
    <drepturi>
      <drepturiAI cnpctr="1800101000011" tipaj="termica" furnizor="TERMO SA" codabonat="" codloc="T-77" procent="250.5" valref="250.5" nrdisp="12" datadisp="20.11.2026"/>
      <drepturiSup cnpctr="2800101000022" tipaj="electric" furnizor="ENEL" codabonat="POD1" codloc="CE1" suma="1.5" nrdisp="12" datadisp="20.11.2026"/>
      <drepturiSup cnpctr="1800101000011" tipaj="termica" furnizor="TERMO SA" codabonat="" codloc="T-77" suma="30" nrdisp="12" datadisp="20.11.2026"/>
    </drepturi>
    <persoane nrpersoane="3" venitpers="1002">
      <persoaneM cnp="2850505000044" nume="" prenume="MARIA" tipci="CI" serie="." nrci="." elibci="SPCLEP" hand="NU" reltit="sotie" venit="1.5"/>
      <persoaneM cnp="1800101000011" nume="POP" prenume="ION" tipci="CI" serie="." nrci="." elibci="SPCLEP" stareciv="C" sprof="SALARIAT" hand="NU" reltit="Titular" venit="1000.5"/>
      <persoaneM cnp="6100101000055" nume="POP" prenume="ANA MARIA" tipci="CI" serie="." nrci="." elibci="SPCLEP" hand="NU" reltit="fiica" venit="0"/>
    </persoane>
    <venituri lunav="10" vt="1502">
      <venituriC codv="31" sumav="1502"/>
    </venituri>
  </cereri>
</date>
)";

// Runs the external program and hands back its output with the error text behind it, so that a
// failed check can print the reason. exit becomes -1 when the program cannot be started, does not
// end within a minute or crashes, which no successful run can be mistaken for.
QString xmllint(const QStringList &arguments, int *exit)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), arguments);
    if (!p.waitForFinished(60000)) {
        *exit = -1;
        return QStringLiteral("xmllint did not end");
    }
    *exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both streams are joined, so a warning would show up in the value of an --xpath query as well
    // and fail the comparison.
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST_F(AnpisExportTest, WritesTheMonthsAidsRightsAndMembersInOrder)
{
    addMonth();
    QString error;
    int begun = -1, steps = 0;
    ASSERT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), out.path(), &error, [&](int n) { begun = n; }, [&] { ++steps; }),
              AnpisOutcome::Written)
        << error.toStdString();
    EXPECT_EQ(begun, 2);
    EXPECT_EQ(steps, 2);
    const QByteArray written = cli::testing::readFile(target(out.path()));
    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(kExpected));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Date_4562198v2.xml"});

    // an independent reader: well-formed, and the address comes back exactly as stored
    int exit = 0;
    const QString lint = xmllint({QStringLiteral("--noout"), target(out.path())}, &exit);
    EXPECT_EQ(exit, 0) << lint.toStdString();
    const QString address = xmllint({QStringLiteral("--xpath"), QStringLiteral("string(/date/cereri[@idCerere='2']/cereriAdr/@strada)"),
                                     target(out.path())}, &exit);
    EXPECT_EQ(address.trimmed(), QStringLiteral("STR. \"MARE\" NR. 3 <BL> & A"));
    const QString elements = xmllint({QStringLiteral("--xpath"), QStringLiteral("count(//*)"), target(out.path())}, &exit);
    EXPECT_EQ(elements.trimmed(), QStringLiteral("22"));
    // civil status and occupation belong to the applicant's own record alone
    for (const char *attribute : {"stareciv", "sprof"}) {
        const QString holders = xmllint({QStringLiteral("--xpath"), QStringLiteral("count(//persoaneM[@%1])").arg(attribute),
                                         target(out.path())}, &exit);
        EXPECT_EQ(holders.trimmed(), QStringLiteral("1")) << attribute;
        const QString applicant = xmllint({QStringLiteral("--xpath"), QStringLiteral("string(//persoaneM[@%1]/@reltit)").arg(attribute),
                                           target(out.path())}, &exit);
        EXPECT_EQ(applicant.trimmed(), QStringLiteral("Titular")) << attribute;
    }
}

// Neither row qualifies: the first has the right month but an aid of 0, the second an aid but the
// wrong month. The refusal must come before the progress callback and before any file is created.
TEST_F(AnpisExportTest, AMonthWithoutAidWritesNothing)
{
    add(Application{12, "11.2026", 1, "2026-11-01", "1700101000011", "FARA AJUTOR", "0", "100"});
    add(Application{13, "10.2026", 2, "2026-10-01", "1700101000022", "ALTA LUNA", "90"});
    QString error;
    bool begun = false;
    EXPECT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), out.path(), &error, [&](int) { begun = true; }),
              AnpisOutcome::NoApplications);
    EXPECT_FALSE(begun);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

// Members are matched by key alone. If they were handed to one of the two records, the other would
// have none; if they were gathered for both at once, a list would hold four.
TEST_F(AnpisExportTest, MembersGoToEveryApplicationOfTheirKey)
{
    // a damaged table with one key twice in the month: each record lists the key's members
    add(Application{20, "11.2026", 2, "2026-11-02", "1700101000011", "DUBLU A", "10"});
    add(Application{20, "11.2026", 1, "2026-11-01", "1700101000011", "DUBLU B", "20"});
    add(Member{2, 20, "DUBLU ION", "1700101000011", "beneficiar", "10"});
    add(Member{1, 20, "DUBLU ANA", "2700101000011", "sotie", "5"});
    const QList<AnpisApplication> applications = anpisApplications(folder.store->db(), MonthKey(QStringLiteral("11.2026")));
    ASSERT_EQ(applications.size(), 2);
    // DUBLU B was inserted second but has number 1, so it comes first; likewise the member with
    // key 1 stands before the one with key 2.
    EXPECT_EQ(applications[0].applicant, QStringLiteral("DUBLU B"));
    for (const AnpisApplication &a : applications) {
        // The size is asserted inside the loop because the two index accesses after it would
        // otherwise run past a shorter list.
        ASSERT_EQ(a.people.size(), 2) << a.applicant.toStdString();
        EXPECT_EQ(a.people[0].name, QStringLiteral("DUBLU ANA"));
        EXPECT_EQ(a.people[1].name, QStringLiteral("DUBLU ION"));
    }
}

// The document alone: percentage against Cu1, the month before January, names split at the
// first blank only, rounding of supplements and incomes halves to even.
TEST(AnpisXml, PercentageMonthsNamesAndRounding)
{
    auto attribute = [](const QByteArray &xml, const QString &element, const QString &name, int nth = 0) {
        QXmlStreamReader r(xml);
        int seen = 0;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == element && seen++ == nth)
                return r.attributes().hasAttribute(name) ? r.attributes().value(name).toString() : QStringLiteral("<absent>");
        }
        return QStringLiteral("<no element>");
    };
    OfficeSettings office = OfficeSettings::defaults();
    office.fiscalCode = QStringLiteral("1");
    AnpisApplication a;
    a.total = Currency::fromLei(30);

    struct PercentCase {
        int cu1;
        Currency total;
        const char *procent;
    };
    const PercentCase percents[] = {
        {100, Currency::fromRaw(2505000), "250.5"}, {90, Currency::fromLei(30), "33.3333"},
        {80, Currency::fromLei(40), "50"},          {30, Currency::fromLei(100), "333.3333"},
    };
    QString error;
    for (const PercentCase &c : percents) {
        office.percentages[0] = Currency::fromLei(c.cu1);
        a.total = c.total;
        const QByteArray xml = anpisXml({a}, office, QStringLiteral("11.2026"), &error);
        EXPECT_EQ(attribute(xml, "drepturiAI", "procent"), QString::fromLatin1(c.procent)) << c.cu1;
        EXPECT_EQ(attribute(xml, "drepturiAI", "valref"), a.total.toString());
    }
    office.percentages[0] = Currency();
    EXPECT_TRUE(anpisXml({a}, office, QStringLiteral("11.2026"), &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("Cu1"))) << error.toStdString();
    office.percentages[0] = Currency::fromLei(100);

    struct MonthCase {
        const char *month, *anul, *luna, *lunav;
    };
    for (const MonthCase &m : {MonthCase{"01.2027", "2027", "01", "12"}, MonthCase{"12.2026", "2026", "12", "11"},
                               MonthCase{"02.2026", "2026", "02", "01"}}) {
        const QByteArray xml = anpisXml({a}, office, QString::fromLatin1(m.month), &error);
        EXPECT_EQ(attribute(xml, "date", "anul"), QString::fromLatin1(m.anul)) << m.month;
        EXPECT_EQ(attribute(xml, "date", "luna"), QString::fromLatin1(m.luna)) << m.month;
        EXPECT_EQ(attribute(xml, "venituri", "lunav"), QString::fromLatin1(m.lunav)) << m.month;
    }

    // supplements: 0.5 rounds to 0 (absent), 2.5 to 2 (present), a negative one never counts
    a.wood = Currency::fromRaw(5000);
    a.electricity = Currency::fromRaw(25000);
    a.gas = Currency::fromLei(-5);
    a.thermal = Currency::fromRaw(4999);
    a.people = {{"1", "POPESCU  ION", "beneficiar", Currency::fromRaw(5000), "0.5"},
                {"2", "ANA", "fiica", Currency::fromRaw(15000), "1.5"},
                {"3", "", "fiu", Currency::fromRaw(25000), "2.5"}};
    const QByteArray xml = anpisXml({a}, office, QStringLiteral("11.2026"), &error);
    EXPECT_EQ(attribute(xml, "drepturiSup", "tipaj"), QStringLiteral("electric"));
    EXPECT_EQ(attribute(xml, "drepturiSup", "suma"), QStringLiteral("2.5"));
    EXPECT_EQ(attribute(xml, "drepturiSup", "tipaj", 1), QStringLiteral("<no element>"));
    EXPECT_EQ(attribute(xml, "persoane", "venitpers"), QStringLiteral("4"));  // 0 + 2 + 2
    EXPECT_EQ(attribute(xml, "persoaneM", "nume", 0), QStringLiteral("POPESCU"));
    EXPECT_EQ(attribute(xml, "persoaneM", "prenume", 0), QStringLiteral(" ION"));
    EXPECT_EQ(attribute(xml, "persoaneM", "nume", 1), QStringLiteral(""));
    EXPECT_EQ(attribute(xml, "persoaneM", "prenume", 1), QStringLiteral("ANA"));
    EXPECT_EQ(attribute(xml, "persoaneM", "prenume", 2), QStringLiteral(""));
    // the applicant's blank civil status and occupation are written blank; the others have none
    for (const char *name : {"stareciv", "sprof"}) {
        EXPECT_EQ(attribute(xml, "persoaneM", name, 0), QStringLiteral("")) << name;
        EXPECT_EQ(attribute(xml, "persoaneM", name, 1), QStringLiteral("<absent>")) << name;
        EXPECT_EQ(attribute(xml, "persoaneM", name, 2), QStringLiteral("<absent>")) << name;
    }

    // without a member marked "beneficiar" nobody is the holder
    for (AnpisMember &m : a.people)
        m.relation = QStringLiteral("BENEFICIAR ");
    a.civilStatus = QStringLiteral("C");
    const QByteArray noHolder = anpisXml({a}, office, QStringLiteral("11.2026"), &error);
    EXPECT_FALSE(noHolder.contains("Titular"));
    EXPECT_FALSE(noHolder.contains("stareciv"));
    EXPECT_FALSE(noHolder.contains("sprof"));

    // a control code from a foreign table must not make the file unreadable
    a.address = QStringLiteral("STR.\x01MARE");
    const QByteArray control = anpisXml({a}, office, QStringLiteral("11.2026"), &error);
    EXPECT_EQ(attribute(control, "cereriAdr", "strada"), QStringLiteral("STR. MARE"));
}

// Two ways for a write to fail part way: a limit on the size of a file and a disk without room. In
// both the earlier file must keep its bytes, and no partial or temporary file may stay beside it.
TEST_F(AnpisExportTest, AFailedWriteKeepsTheOldFileAndNamesIt)
{
    addMonth();
    const QByteArray old = "<old/>";
    ASSERT_TRUE(test::writeAll(target(out.path()), old));
    QString error;
    {
        // The limit holds for the inner block alone, so that the checks after it run without it.
        test::FileSizeLimit limit(1000);  // the document is some 4 KB
        EXPECT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), out.path(), &error), AnpisOutcome::Failed);
    }
    EXPECT_TRUE(error.contains(QStringLiteral("Date_4562198v2.xml"))) << error.toStdString();
    EXPECT_EQ(test::readAll(target(out.path())), old);
    EXPECT_EQ(test::filesIn(out.path()), QStringList{"Date_4562198v2.xml"});

    // Where no small disk can be mounted the test is reported as skipped at this point, after the
    // checks of the size limit have already run.
    test::SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    // The old file goes on the disk before it is filled, since there would be no room for it
    // later; clearing the error makes sure the message checked next comes from the second export.
    ASSERT_TRUE(test::writeAll(target(disk.path()), old));
    disk.fill();
    error.clear();
    EXPECT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), disk.path(), &error), AnpisOutcome::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("Date_4562198v2.xml"))) << error.toStdString();
    EXPECT_EQ(test::readAll(target(disk.path())), old);
    EXPECT_EQ(test::filesIn(disk.path()), QStringList({"Date_4562198v2.xml", "filler"}));
}

TEST_F(AnpisExportTest, AReadOnlyFolderIsReportedNotWritten)
{
    addMonth();
    // root writes through permissions: a file system mounted read-only is the real refusal
    QTemporaryDir mountPoint;
    const QByteArray path = QFile::encodeName(mountPoint.path());
    // Without the right to mount, the folder loses its write permission instead. The probe then
    // tries to create a file: if that works, the permission does not bind this user and there is
    // no refusal to test.
    if (::mount("tmpfs", path.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
        QFile::setPermissions(mountPoint.path(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(mountPoint.filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly))
            GTEST_SKIP() << "cannot make a read-only folder here";
    }
    QString error;
    // The checks from here on are EXPECT and not ASSERT, because a failed ASSERT would leave the
    // function before the mount is removed and the permissions are restored.
    EXPECT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), mountPoint.path(), &error), AnpisOutcome::Failed);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Nu pot scrie fisierul"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Date_4562198v2.xml"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target(mountPoint.path())));
    ::umount2(path.constData(), MNT_DETACH);
    // The folder must be writable again before QTemporaryDir removes it at the end of the test.
    QFile::setPermissions(mountPoint.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every file under `root`, relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    return files;
}

// Fiscal codes that would name a file elsewhere or one a Windows share cannot hold. The chosen
// folder holds a "Date_" folder so that a path climbing out of it would resolve.
const char *const kBadFiscalCodes[] = {"/../../../x/Date_1", "45:62|198", "RO 4562198", "45?62*198"};

QString notDigitsMessage(const QString &code)
{
    return QStringLiteral("Codul Fiscal de la Administrare (%1) trebuie sa contina numai cifre!").arg(code.trimmed());
}

TEST_F(AnpisExportTest, AFiscalCodeThatIsNotDigitsIsRefusedAndNothingIsWritten)
{
    addMonth();
    const QString chosen = out.filePath(QStringLiteral("a/b/c/anpis"));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/Date_")));
    ASSERT_TRUE(QDir().mkpath(out.filePath(QStringLiteral("a/x"))));
    for (const char *code : kBadFiscalCodes) {
        SCOPED_TRACE(code);
        office.fiscalCode = QString::fromLatin1(code);
        EXPECT_EQ(office.identityProblem(), u'\r' + notDigitsMessage(office.fiscalCode));
        QString error;
        EXPECT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), chosen, &error), AnpisOutcome::Failed);
        EXPECT_EQ(error, notDigitsMessage(office.fiscalCode));
        EXPECT_EQ(filesUnder(out.path()), QStringList());
    }
    // blanks around the code are not part of it
    office.fiscalCode = QStringLiteral(" 4562198 ");
    EXPECT_EQ(office.identityProblem(), QString());
    QString error;
    EXPECT_EQ(exportAnpis(*session, QStringLiteral("11.2026"), chosen, &error), AnpisOutcome::Written) << error.toStdString();
    EXPECT_EQ(filesUnder(out.path()), QStringList{QStringLiteral("a/b/c/anpis/Date_4562198v2.xml")});
}

TEST_F(AnpisExportTest, TheToolRefusesAFiscalCodeThatIsNotDigitsAndWritesNothing)
{
    addMonth();
    folder.close();
    const QString chosen = out.filePath(QStringLiteral("a/b/c/anpis"));
    ASSERT_TRUE(QDir().mkpath(chosen + QStringLiteral("/Date_")));
    ASSERT_TRUE(QDir().mkpath(out.filePath(QStringLiteral("a/x"))));
    for (const char *code : kBadFiscalCodes) {
        SCOPED_TRACE(code);
        folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), QString::fromLatin1(code));
        const CliRun run = runCli(folder.dataArgs()
                                  + QStringList{QStringLiteral("anpis"), chosen, QStringLiteral("--month"), QStringLiteral("11.2026")});
        EXPECT_NE(run.exit, 0);
        EXPECT_TRUE(run.err.contains(QStringLiteral("trebuie sa contina numai cifre!"))) << run.err.toStdString();
        EXPECT_EQ(filesUnder(out.path()), QStringList());
    }
}

TEST_F(AnpisExportTest, TheToolWritesTheSameFileAndAsksBeforeReplacing)
{
    addMonth();
    // The fixture lets go of the data folder first, since the tool opens the same folder by its
    // path.
    folder.close();
    // This subfolder does not exist yet; the tool has to create it.
    const QString in = out.filePath(QStringLiteral("anpis"));
    CliRun run = runCli(folder.dataArgs() + QStringList{QStringLiteral("anpis"), in, QStringLiteral("--month"), QStringLiteral("11.2026")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // The path is the last line of the output, in the notation of the platform, whatever is
    // printed before it.
    EXPECT_EQ(run.out.trimmed().split(u'\n').last(), QDir::toNativeSeparators(target(in)));
    EXPECT_EQ(QString::fromUtf8(cli::testing::readFile(target(in))), QString::fromUtf8(kExpected));

    // an existing file stays unless --replace is given
    ASSERT_TRUE(test::writeAll(target(in), "<old/>"));
    run = runCli(folder.dataArgs() + QStringList{QStringLiteral("anpis"), in, QStringLiteral("--month"), QStringLiteral("11.2026")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--replace"))) << run.err.toStdString();
    EXPECT_EQ(test::readAll(target(in)), QByteArray("<old/>"));
    run = runCli(folder.dataArgs()
                 + QStringList{QStringLiteral("anpis"), in, QStringLiteral("--month"), QStringLiteral("11.2026"), QStringLiteral("--replace")});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(cli::testing::readFile(target(in))), QString::fromUtf8(kExpected));

    // the work month by default; a month without aid is refused with the program's message
    run = runCli(folder.dataArgs() + QStringList{QStringLiteral("anpis"), out.filePath(QStringLiteral("nov"))});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(target(out.filePath(QStringLiteral("nov")))));
    // December has no applications at all, so the refusal here comes from an empty selection, not
    // from an aid of 0.
    run = runCli(folder.dataArgs() + QStringList{QStringLiteral("anpis"), out.filePath(QStringLiteral("dec")), QStringLiteral("--month"),
                                                 QStringLiteral("12.2026")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Nu aveti nicio cerere aprobata!"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(target(out.filePath(QStringLiteral("dec")))));

    // without a fiscal code there is no file name to write
    folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), QString());
    run = runCli(folder.dataArgs() + QStringList{QStringLiteral("anpis"), out.filePath(QStringLiteral("fara"))});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Codul Fiscal"))) << run.err.toStdString();
    // Not even the output folder may appear: the setting is checked before anything is created.
    EXPECT_FALSE(QDir(out.filePath(QStringLiteral("fara"))).exists());
}

}  // namespace
