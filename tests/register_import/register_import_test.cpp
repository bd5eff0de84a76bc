// The import of households from the VMG and ASF archives: the mapping of every field, one copy
// per import, the latest inquiry, the roles and the domicile, and archives that are damaged or
// hostile, which leave the program's tables byte for byte as they were.
#include "months/register_import.h"

#include "backup/backup_test_support.h"
#include "register_import/register_archive_support.h"
#include "fault_injection.h"
#include "windows/session_fixture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

const QDate kFiled(2026, 10, 14);

struct Import : ::testing::Test {
    SessionFixture f;
    int source = 0;

    void SetUp() override
    {
        f.store->SetKey(QStringLiteral("NRCRT"), 500);
        f.store->SetKey(QStringLiteral("NROM"), 9000);
    }

    QString archiveOf(bool vmg, const RegisterTables &tables)
    {
        const QString folder = f.root.filePath(QStringLiteral("source%1").arg(++source));
        writeRegisterFolder(folder, vmg, tables);
        const QString archive = f.root.filePath(QStringLiteral("register%1.%2").arg(source).arg(vmg ? "416" : "as2"));
        packRegisterFolder(folder, archive);
        return archive;
    }

    RegisterImportResult run(RegisterKind kind, const QString &archive, const RegisterImportLimits &limits = {})
    {
        return importRegisterArchive(*f.store, f.session->log(), kind, archive, f.temp, {}, limits);
    }

    RegisterImportResult importTables(RegisterKind kind, const RegisterTables &tables)
    {
        const RegisterImportResult r = run(kind, archiveOf(kind == RegisterKind::Vmg, tables));
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r;
    }

    // Column=value texts of every application of a month, with its persons, by NR_CERE.
    QStringList imported(int month)
    {
        QStringList out;
        dbf::Query q(f.store->db(),
                     QStringLiteral("SELECT NRCRT, NR_CERE, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, TVENIT, L416, ASF, "
                                    "STCIV, SITSCOL, NRCAM, ASIG, DATACERE FROM Cereri WHERE LUNACRT=? ORDER BY NR_CERE"),
                     {month});
        while (q.next()) {
            QStringList persons;
            dbf::Query p(f.store->db(),
                         QStringLiteral("SELECT TITULAR, CNP, VENIT, CALITATE FROM Oameni WHERE NRCRT=? ORDER BY NROM"),
                         {q.integer(0)});
            while (p.next())
                persons << QStringLiteral("%1/%2/%3/%4").arg(p.text(0), p.text(1), p.currency(2).toFixed(2), p.text(3));
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14 [%15]")
                       .arg(q.integer(1))
                       .arg(q.text(2), q.text(3), q.text(4), q.text(5))
                       .arg(q.integer(6))
                       .arg(q.currency(7).toFixed(2), q.text(8), q.text(9), q.text(10), q.text(11))
                       .arg(q.integer(12))
                       .arg(q.text(13), q.date(14).toString(u"dd.MM.yyyy"), persons.join(u';'));
        }
        return out;
    }

    // Every row of a table as text, in table order.
    QStringList rows(const QString &table)
    {
        QStringList out;
        dbf::Query q(f.store->db(), QStringLiteral("SELECT * FROM %1").arg(table));
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.columnCount(); ++c)
                values << q.text(c);
            out << values.join(u'|');
        }
        return out;
    }

    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        dbf::Query q(f.store->db(), sql, params);
        return q.next() ? q.integer(0) : -1;
    }
};

// IDCERERE, CERENR, CEREDATA, NUME, CNP, STR, STRNR, BLOC, SCARA, ETAJ, APART, LOCALIT, nrmembri,
// venitp, venitv, venita, STCIV, SITSCOL, ASF, STARE
RegisterRow vmgApplication(int id, int number, const QString &name, const QString &state = QStringLiteral("APROBATA"))
{
    return {id, number, kFiled.addDays(id), name, QStringLiteral("18001011%1").arg(id, 5, 10, QChar(u'0')),
            QStringLiteral("Lalelelor"), QStringLiteral("5"), QStringLiteral("A2"), QStringLiteral("1"),
            QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("Târgu Jiu"), 3, QStringLiteral("100.50"),
            QStringLiteral("20.25"), QStringLiteral("7"), QStringLiteral("C"), QStringLiteral("S"), QString(), state};
}

RegisterTables vmgOffice()
{
    RegisterTables t;
    RegisterRow first = vmgApplication(11, 101, QStringLiteral("Bălan Ştefan Înţeleptu"));
    first[18] = QStringLiteral("X");
    t.applications << first << vmgApplication(12, 102, QStringLiteral("POPA ANA"))
                   << vmgApplication(13, 103, QStringLiteral("RESPINS ION"), QStringLiteral("RESPINSA"))
                   << vmgApplication(14, 104, QStringLiteral("FARA ANCHETA"));
    // Application 12 has two inquiries: it is imported once, with the later one's rooms.
    t.inquiries << RegisterRow{11, 2, 1} << RegisterRow{12, 1, 0} << RegisterRow{12, 4, 1} << RegisterRow{13, 3, 1};
    // IDCERERE, IDOM, NUME, CNPDATA, CUANTUMV, CUANTUMP, CUANTUMA, RUDACOD, PRESTEAZA
    t.persons << RegisterRow{11, 2, QStringLiteral("Bălan Ştefania"), QStringLiteral("2800101000022"), "10", "0", "5.5", 2, "DA"}
              << RegisterRow{11, 1, QStringLiteral("Bălan Ştefan Înţeleptu"), QStringLiteral("1800101000011"), "100", "1.25", "0", 1, "DA"}
              << RegisterRow{11, 3, QStringLiteral("Bălan Ţuţu"), QStringLiteral("5100101000033"), "0", "0", "0", 4, "DA"}
              << RegisterRow{12, 1, QStringLiteral("Popa Ana"), QStringLiteral("2700101000044"), "50", "0", "0", 1, "NU"}
              << RegisterRow{13, 1, QStringLiteral("Respins Ion"), QStringLiteral("1700101000055"), "1", "0", "0", 1, "DA"}
              << RegisterRow{99, 1, QStringLiteral("Fara Cerere"), QStringLiteral("1700101000066"), "1", "0", "0", 1, "DA"};
    return t;
}

TEST_F(Import, VmgGivesEveryFieldOfTheApplicationsAndPersons)
{
    const RegisterImportResult r = importTables(RegisterKind::Vmg, vmgOffice());
    EXPECT_EQ(r.outcome.applications, 3);
    EXPECT_EQ(r.outcome.members, 4);
    const QString filed11 = kFiled.addDays(11).toString(u"dd.MM.yyyy");
    EXPECT_EQ(imported(1),
              (QStringList{
                  QStringLiteral("101|Bălan Ştefan Înţeleptu|1800101100011|Târgu Jiu|STR.LALELELOR NR.5 BL.A2 SC.1 ET.3 AP.12|3|"
                                 "127.75|X|X|C|S|2|X|%1 [Bălan Ştefan Înţeleptu/1800101000011/101.25/beneficiar;"
                                 "Bălan Ştefania/2800101000022/15.50/partener;Bălan Ţuţu/5100101000033/0.00/copil]")
                      .arg(filed11),
                  QStringLiteral("102|POPA ANA|1800101100012|Târgu Jiu|STR.LALELELOR NR.5 BL.A2 SC.1 ET.3 AP.12|3|127.75|X||C|S|4|X|%1 "
                                 "[Popa Ana/2700101000044/50.00/beneficiar]")
                      .arg(kFiled.addDays(12).toString(u"dd.MM.yyyy")),
                  // without an inquiry: no rooms, not insured
                  QStringLiteral("104|FARA ANCHETA|1800101100014|Târgu Jiu|STR.LALELELOR NR.5 BL.A2 SC.1 ET.3 AP.12|3|127.75|X||C|S|0||%1 []")
                      .arg(kFiled.addDays(14).toString(u"dd.MM.yyyy")),
              }));
    // The fields every imported application has alike.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=1 AND LUNADEC=0 AND CUANTUM=0 AND TOTAL=0 "
                                   "AND NR_LUNI=5 AND NR_DISP='0' AND STATUT='APROBAT' AND CUAJUT='X' AND SUMAL=0 AND "
                                   "SUMAG=0 AND SUMAE=0 AND SUMAT=0 AND CUMODIF='' AND SITPROF='' AND MOTIVR='' AND "
                                   "COPII14=0 AND COPII18=0")),
              3);
    // The key store moves on by one per application and per person, and the keys are those drawn.
    EXPECT_EQ(f.store->PeekKey(QStringLiteral("NRCRT")), 503);
    EXPECT_EQ(f.store->PeekKey(QStringLiteral("NROM")), 9004);
    EXPECT_EQ(count(QStringLiteral("SELECT MIN(NRCRT) FROM Cereri WHERE LUNACRT=1")), 500);
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(NROM) FROM Oameni")), 9003);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Log WHERE ACTIUNE=?"), {QStringLiteral("Import date din L416.")}), 1);
}

TEST_F(Import, TheSameImportTwiceLeavesOneCopyAndTouchesNothingElse)
{
    // An application of a working month and one of the ASF import, each with a member.
    f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (1, ?, 'LUNA'), (2, 2, 'ASF')"),
                       {MonthKey(u"11.2026")});
    f.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (1, 1, 'M LUNA'), (2, 2, 'M ASF')"));
    const QString archive = archiveOf(true, vmgOffice());
    ASSERT_TRUE(run(RegisterKind::Vmg, archive).ok);
    const QStringList once = imported(1);
    const RegisterImportResult second = run(RegisterKind::Vmg, archive);
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(second.outcome.replacedApplications, 3);
    // the same rows again, under new keys
    QStringList twice = imported(1);
    EXPECT_EQ(twice, once);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=1")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE LUNACRT=1)")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE NRCRT IN (1, 2)")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NROM IN (1, 2)")), 2);
}

// IDCERERE, CERENR, CEREDATA, NUME, CNP, STRADA, STRNR, BLOC, SCARA, ETAJ, APT, LOCALIT, STCIV,
// SITSCOL, L416, NRCAMERE, ASIG, STARE
RegisterRow asfApplication(int id, const QString &state = QStringLiteral("ACTIVA"))
{
    return {id, 200 + id, kFiled, QStringLiteral("ASF %1").arg(id), QStringLiteral("28001010000%1").arg(id), QString(),
            QStringLiteral("12"), QString(), QString(), QString(), QStringLiteral("3"), QStringLiteral("Albeşti"),
            QStringLiteral("M"), QString(), QStringLiteral("X"), 2, QStringLiteral("X"), state};
}

TEST_F(Import, AsfTakesTheLatestInquiryAndOnlyItsPersons)
{
    RegisterTables t;
    t.applications << asfApplication(21) << asfApplication(22) << asfApplication(23, QStringLiteral("INCETATA"))
                   << asfApplication(24);
    // IDANCHET, IDCERERE, LADATA, TMEMBRI. Of 21: an older one with a greater number, and two on
    // the latest date, of which 9 is the greater. 22 has its latest inquiry with nobody in it; 24 none.
    t.inquiries << RegisterRow{30, 21, kFiled.addDays(-40), 5} << RegisterRow{9, 21, kFiled, 2}
                << RegisterRow{7, 21, kFiled, 4} << RegisterRow{8, 22, kFiled, 1} << RegisterRow{31, 23, kFiled, 1};
    // IDCERERE, IDANCHET, NUME, CNPDATA, CUANTUMV, CUANTUMA, RUDACOD
    t.persons << RegisterRow{21, 30, QStringLiteral("VECHI"), QStringLiteral("1"), "500", "0", 1}
              << RegisterRow{21, 7, QStringLiteral("ALTA ANCHETA"), QStringLiteral("2"), "300", "0", 1}
              << RegisterRow{21, 9, QStringLiteral("COPIL"), QStringLiteral("3"), "10", "2.5", 4}
              << RegisterRow{21, 9, QStringLiteral("TITULAR"), QStringLiteral("4"), "100", "0.75", 1}
              << RegisterRow{23, 31, QStringLiteral("INCETAT"), QStringLiteral("5"), "1", "0", 1};
    const RegisterImportResult r = importTables(RegisterKind::Asf, t);
    EXPECT_EQ(r.outcome.applications, 1);
    EXPECT_EQ(imported(2), QStringList{QStringLiteral("221|ASF 21|2800101000021|Albeşti|NR.12 AP.3|2|113.25|X|X|M||2|X|%1 "
                                                      "[TITULAR/4/100.75/beneficiar;COPIL/3/12.50/copil]")
                                           .arg(kFiled.toString(u"dd.MM.yyyy"))});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Log WHERE ACTIUNE=?"), {QStringLiteral("Import date din ASF.")}), 1);
}

TEST_F(Import, RolesComeFromTheRelationCode)
{
    RegisterTables t = vmgOffice();
    t.persons.clear();
    const QList<std::pair<QVariant, const char *>> cases{{1, "beneficiar"}, {2, "partener"}, {3, "partener"}, {4, "copil"},
                                                         {5, "adult"},      {QVariant(), "adult"}, {9, "adult"}};
    int place = 0;
    for (const auto &[code, role] : cases)
        t.persons << RegisterRow{11, ++place, QStringLiteral("P%1").arg(place), QString(), "0", "0", "0", code, "DA"};
    importTables(RegisterKind::Vmg, t);
    dbf::Query q(f.store->db(), QStringLiteral("SELECT CALITATE FROM Oameni ORDER BY NROM"));
    for (const auto &[code, role] : cases) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), QString::fromLatin1(role)) << "RUDACOD " << code.toString().toStdString();
    }
    EXPECT_FALSE(q.next());
}

TEST(Domicile, EachPartOnlyWhenGivenThenCleanedInCapitals)
{
    struct Case {
        QStringList parts;  // street, number, block, staircase, floor, flat
        const char *text;
    };
    const QList<Case> cases{
        {{"", "12", "", "", "", "3"}, "NR.12 AP.3"},
        {{"Lalelelor", "5", "A2", "1", "3", "12"}, "STR.LALELELOR NR.5 BL.A2 SC.1 ET.3 AP.12"},
        {{"  Mihai   \"Viteazu\" ", "", "", "", "", ""}, "STR. MIHAI VITEAZU"},
        {{"", "", "B", "", "  ", ""}, "BL.B"},
        {{"", "", "", "", "", ""}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(domicileText(c.parts[0], c.parts[1], c.parts[2], c.parts[3], c.parts[4], c.parts[5]),
                  QString::fromUtf8(c.text))
            << c.parts.join(u'|').toStdString();
    EXPECT_EQ(domicileText(QStringLiteral("Ştefan cel Mare"), {}, {}, {}, {}, {}), QStringLiteral("STR.ŞTEFAN CEL MARE"));
}

// ---- damaged and hostile archives ----

using backup::testing::le32;
using backup::testing::rawArchive;
using backup::testing::rawEntry;
using backup::testing::readFile;
using backup::testing::zlibStream;

QList<std::pair<QByteArray, QByteArray>> filesOf(const QString &folder)
{
    QList<std::pair<QByteArray, QByteArray>> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
        files.append({name.toLatin1(), readFile(QDir(folder).filePath(name))});
    return files;
}

TEST_F(Import, DamagedOrHostileArchivesLeaveTheTablesByteForByte)
{
    // A previous VMG import and a member of a working month, so that a partial change would show.
    ASSERT_TRUE(run(RegisterKind::Vmg, archiveOf(true, vmgOffice())).ok);
    const QString good = f.root.filePath(QStringLiteral("good"));
    writeRegisterFolder(good, true, vmgOffice());
    const QList<std::pair<QByteArray, QByteArray>> files = filesOf(good);
    auto without = [&](const QByteArray &name) {
        QList<std::pair<QByteArray, QByteArray>> out;
        for (const auto &file : files)
            if (file.first != name)
                out.append(file);
        return out;
    };
    auto replaced = [&](const QByteArray &name, const QByteArray &content) {
        QList<std::pair<QByteArray, QByteArray>> out = without(name);
        out.append({name, content});
        return out;
    };
    auto tableWith = [&](QList<dbf::FieldSpec> fields, const char *drop, std::optional<dbf::FieldSpec> change = {}) {
        QList<dbf::FieldSpec> kept;
        for (const dbf::FieldSpec &field : fields)
            if (field.name.compare(QLatin1String(drop), Qt::CaseInsensitive) != 0)
                kept << (change && change->name.compare(field.name, Qt::CaseInsensitive) == 0 ? *change : field);
        const QString path = f.root.filePath(QStringLiteral("odd.dbf"));
        writeRegisterTable(path, kept, {});
        return readFile(path);
    };
    QByteArray persons = files.value(2).second;
    ASSERT_EQ(files.value(2).first, QByteArray("Oameni.dbf"));
    QByteArray hugeCount = persons;
    qToLittleEndian<qint32>(0x7FFFFFFF, hugeCount.data() + 4);
    const QByteArray whole = rawArchive(files);
    struct Case {
        const char *what;
        QByteArray archive;
        const char *message;  // a part of the error
    };
    const QList<Case> cases{
        {"truncated stream", whole.left(whole.size() - 40), ""},
        {"missing Oameni.dbf", rawArchive(without("Oameni.dbf")), "Oameni.dbf"},
        {"column missing", rawArchive(replaced("Cereri.dbf", tableWith(vmgApplicationFields(), "CNP"))), "Cereri.dbf: lipseste coloana CNP"},
        {"column of another type", rawArchive(replaced("Cereri.dbf", tableWith(vmgApplicationFields(), "", dbf::Char("nrmembri", 3)))),
         "Cereri.dbf: coloana NRMEMBRI"},
        {"name with a folder", rawArchive(replaced("../Oameni.dbf", persons)), "../Oameni.dbf"},
        {"count of 2^31-1 entries", le32(0x7FFFFFFF) + whole.mid(4), ""},
        {"table counting 2^31-1 records", rawArchive(replaced("Oameni.dbf", hugeCount)), "Oameni.dbf"},
        {"entry stating 2^31-1 bytes", le32(1) + rawEntry("Cereri.dbf", 0x7FFFFFFF, zlibStream(QByteArray(64, 'x'))), ""},
        {"entry inflating past its size", le32(1) + rawEntry("Cereri.dbf", 100, zlibStream(QByteArray(8 << 20, '\0'))), ""},
        {"not a table", rawArchive(replaced("Anchete.dbf", QByteArray(300, 'A'))), "Anchete.dbf"},
    };
    const QByteArray cereri = readFile(f.store->tablePath(QStringLiteral("Cereri")));
    const QByteArray oameni = readFile(f.store->tablePath(QStringLiteral("Oameni")));
    const qint64 keys = f.store->PeekKey(QStringLiteral("NRCRT"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = f.root.filePath(QStringLiteral("hostile.416"));
        backup::testing::writeFile(archive, c.archive);
        const RegisterImportResult r = run(RegisterKind::Vmg, archive);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.damaged) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.message))) << r.error.toStdString();
        EXPECT_TRUE(readFile(f.store->tablePath(QStringLiteral("Cereri"))) == cereri);
        EXPECT_TRUE(readFile(f.store->tablePath(QStringLiteral("Oameni"))) == oameni);
        EXPECT_EQ(f.store->PeekKey(QStringLiteral("NRCRT")), keys);
        // nothing of the archive stays in the temporary folder, nor outside it
        EXPECT_TRUE(QDir(f.temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(f.root.filePath(QStringLiteral("Oameni.dbf"))));
    }
}

TEST_F(Import, AWriteThatFailsLeavesThePreviousImport)
{
    ASSERT_TRUE(run(RegisterKind::Vmg, archiveOf(true, vmgOffice())).ok);
    const QByteArray cereri = readFile(f.store->tablePath(QStringLiteral("Cereri")));
    const QStringList applicationsBefore = rows(QStringLiteral("Cereri"));
    const QStringList membersBefore = rows(QStringLiteral("Oameni"));
    RegisterTables bigger = vmgOffice();
    for (int i = 0; i < 200; ++i)
        bigger.applications << vmgApplication(1000 + i, 1000 + i, QStringLiteral("NOU %1").arg(i));
    const QString archive = archiveOf(true, bigger);
    // The disk takes the journal but not all the new applications: the change fails halfway.
    const RegisterArchiveContent content = readRegisterArchive(RegisterKind::Vmg, archive, f.temp);
    ASSERT_TRUE(content.ok) << content.error.toStdString();
    {
        const test::FileSizeLimit limit(rlim_t(cereri.size() + 20000));
        EXPECT_THROW(replaceRegisterImport(*f.store, f.session->log(), RegisterKind::Vmg, content.applications), dbf::DbError);
    }
    // (the headers' change counters move on, so that no reader keeps what it cached of the half change)
    EXPECT_EQ(rows(QStringLiteral("Cereri")), applicationsBefore);
    EXPECT_EQ(rows(QStringLiteral("Oameni")), membersBefore);
    EXPECT_EQ(readFile(f.store->tablePath(QStringLiteral("Cereri"))).size(), cereri.size());
}

}  // namespace
