// The statements behind the application editor, on a real data folder.

#include "applications/application_record.h"
#include "applications_list/list_test_support.h"
#include "core/action_log.h"
#include "core/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "qt_printers.h"

using namespace vatrix;
using namespace vatrix::testing;

namespace {

const int kMonth = MonthKey(u"11.2026");

// Writes the row straight to Oameni, past the editor's own member functions. The caller picks
// nrom; no key counter is advanced, and the income is fixed at 100.00.
void addMember(Store &store, qint64 application, qint64 nrom, const QString &cnp, const QString &role,
               const QString &name = QStringLiteral("MEMBRU"))
{
    store.db().exec("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) VALUES (?,?,?,?,?,?)",
                    {nrom, application, name, cnp, "100.00", role});
}

}  // namespace

TEST(ApplicationRecord, ChildrenAroundTheAgeLimits)
{
    const QDate applied(2022, 1, 15);
    struct Case {
        QDate born;
        int upTo14, over14;
    } cases[] = {
        {{2008, 1, 16}, 1, 0},  // 14 tomorrow
        {{2008, 1, 15}, 0, 1},  // 14 today
        {{2004, 1, 15}, 0, 1},  // 18 today: still counted
        {{2004, 1, 14}, 0, 0},  // 18 yesterday: an adult
        {{2021, 12, 1}, 1, 0},
        {{}, 0, 0},             // no birth date in the code
    };
    for (const Case &c : cases) {
        const ChildrenCount count = CountChildren({c.born}, applied);
        EXPECT_EQ(count.upTo14, c.upTo14) << c.born.toString("dd.MM.yyyy").toStdString();
        EXPECT_EQ(count.over14, c.over14) << c.born.toString("dd.MM.yyyy").toStdString();
    }
}

// Ages by birthday around 29 February, in a leap year and in a common one: over 14 from the 14th
// birthday, a child up to the 18th birthday itself; one born on 29 February has a birthday on
// 1 March of a common year.
TEST(ApplicationRecord, ChildrenAroundTwentyNinthFebruary)
{
    struct Case {
        QDate applied, born;
        int upTo14, over14;
    } cases[] = {
        // a leap year: born in common years
        {{2024, 2, 28}, {2010, 2, 28}, 0, 1},  // 14 today
        {{2024, 2, 28}, {2010, 3, 1}, 1, 0},
        {{2024, 2, 28}, {2006, 2, 28}, 0, 1},  // 18 today
        {{2024, 2, 28}, {2006, 3, 1}, 0, 1},
        {{2024, 2, 29}, {2010, 2, 28}, 0, 1},
        {{2024, 2, 29}, {2010, 3, 1}, 1, 0},
        {{2024, 2, 29}, {2006, 2, 28}, 0, 0},  // 18 yesterday: an adult (216 months back kept a child)
        {{2024, 2, 29}, {2006, 3, 1}, 0, 1},
        {{2024, 3, 1}, {2010, 3, 1}, 0, 1},    // 14 today
        {{2024, 3, 1}, {2006, 2, 28}, 0, 0},
        {{2024, 3, 1}, {2006, 3, 1}, 0, 1},    // 18 today
        // a common year: born in leap years
        {{2026, 2, 28}, {2012, 2, 28}, 0, 1},  // 14 today
        {{2026, 2, 28}, {2012, 2, 29}, 1, 0},  // 14 tomorrow, 1 March
        {{2026, 2, 28}, {2012, 3, 1}, 1, 0},
        {{2026, 2, 28}, {2008, 2, 28}, 0, 1},  // 18 today
        {{2026, 2, 28}, {2008, 2, 29}, 0, 1},
        {{2026, 2, 28}, {2008, 3, 1}, 0, 1},
        {{2026, 3, 1}, {2012, 2, 29}, 0, 1},   // 14 today
        {{2026, 3, 1}, {2012, 3, 1}, 0, 1},
        {{2026, 3, 1}, {2008, 2, 28}, 0, 0},
        {{2026, 3, 1}, {2008, 2, 29}, 0, 1},   // 18 today, not yesterday
        {{2026, 3, 1}, {2008, 3, 1}, 0, 1},
        {{2026, 3, 2}, {2008, 2, 29}, 0, 0},
    };
    for (const Case &c : cases) {
        const ChildrenCount count = CountChildren({c.born}, c.applied);
        const std::string at = c.born.toString("dd.MM.yyyy").toStdString() + " on " + c.applied.toString("dd.MM.yyyy").toStdString();
        EXPECT_EQ(count.upTo14, c.upTo14) << at;
        EXPECT_EQ(count.over14, c.over14) << at;
    }
}

TEST(ApplicationRecord, DuplicateChecksLeaveOutTheEditedApplication)
{
    SessionFixture f;
    Store &store = *f.store;
    addApplication(store, {10, kMonth, 7, "POPA ION"});
    addApplication(store, {11, kMonth - 1, 8, "ALTUL"});
    const QString cnp = "1800101000010";  // the sample applicant CNP of key 10

    // std::nullopt stands for an application not saved yet, with no row to leave out. Given key
    // 10, the search skips that row; otherwise an edited application would clash with itself.
    EXPECT_TRUE(ApplicantHasApplicationInMonth(store, kMonth, cnp, std::nullopt));
    EXPECT_FALSE(ApplicantHasApplicationInMonth(store, kMonth, cnp, qint64(10)));
    EXPECT_FALSE(ApplicantHasApplicationInMonth(store, kMonth + 1, cnp, std::nullopt));

    EXPECT_TRUE(NumberUsedInMonth(store, kMonth, 7, std::nullopt));
    EXPECT_FALSE(NumberUsedInMonth(store, kMonth, 7, qint64(10)));
    EXPECT_FALSE(NumberUsedInMonth(store, kMonth, 8, std::nullopt));  // number 8 is of another month

    // The applicant's own "beneficiar" entry is no clash; a partner entry is, naming the first.
    addMember(store, 10, 1, "2900101000011", "beneficiar");
    EXPECT_FALSE(ApplicantAsMemberInMonth(store, kMonth, "2900101000011"));
    addMember(store, 10, 2, "2900101000011", "partener", "POPA MARIA");
    const auto member = ApplicantAsMemberInMonth(store, kMonth, "2900101000011");
    ASSERT_TRUE(member);
    // The number reported is that of the application the member belongs to, 7, not its key 10.
    EXPECT_EQ(member->number, 7);
    EXPECT_EQ(member->memberName, "POPA MARIA");
    EXPECT_FALSE(ApplicantAsMemberInMonth(store, kMonth - 1, "2900101000011"));
}

TEST(ApplicationRecord, LatestApplicationAndTariff)
{
    SessionFixture f;
    Store &store = *f.store;
    const QString cnp = "1800101000010";
    // The same person: imported from the VMG register (month 1), then October, then November.
    for (const auto &[key, month, number] : {std::tuple{10, 1, 3}, {110, kMonth - 1, 40}, {210, kMonth, 52}})
        store.db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, CNP, SUBSEMN) VALUES (?,?,?,?,?)",
                        {key, month, number, cnp, QStringLiteral("P%1").arg(key)});
    auto latest = LatestApplicationOf(store, cnp);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->number, 52);
    store.db().exec("DELETE FROM Cereri WHERE NRCRT>100");
    latest = LatestApplicationOf(store, cnp);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->monthKey, 1);
    EXPECT_FALSE(LatestApplicationOf(store, "2900101000011"));

    // The month's most recently created application with the supplier gives the tariff.
    for (const auto &[key, month, tariff] : {std::tuple{300, kMonth, "410.5"}, {301, kMonth, "420.25"}, {302, kMonth + 1, "999"}})
        store.db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, FURNT, TARIF) VALUES (?,?,?,?)",
                        {key, month, "TERMO SA", tariff});
    EXPECT_EQ(LatestTariff(store, kMonth, "TERMO SA"), Currency::parse(u"420.25"));
    EXPECT_FALSE(LatestTariff(store, kMonth, "ALT FURNIZOR"));
    EXPECT_EQ(DistinctApplicationTexts(store, "FURNT"), QStringList{"TERMO SA"});
    // the localities offered in Romanian order: Ş and Ţ after S and T, Î after I, not after Z
    int key = 400;
    for (const char *place : {"ZĂRNEŞTI", "ŢICLENI", "TÂRGU JIU", "ŞELIMBĂR", "SIBIU", "ÎNTORSURA", "IAŞI"})
        store.db().exec("INSERT INTO Cereri (NRCRT, LUNACRT, LOCALIT) VALUES (?,?,?)", {++key, kMonth, QString::fromUtf8(place)});
    QStringList places;
    for (const char *place : {"IAŞI", "ÎNTORSURA", "SIBIU", "ŞELIMBĂR", "TÂRGU JIU", "ŢICLENI", "ZĂRNEŞTI"})
        places << QString::fromUtf8(place);
    EXPECT_EQ(DistinctApplicationTexts(store, "LOCALIT"), places);
    EXPECT_THROW(DistinctApplicationTexts(store, "SUBSEMN); DROP"), std::invalid_argument);
}

// Takes one new application from its temporary member table to the stored rows, then makes the
// same call fail halfway. Without the rollback, a row in Cereri would be left whose people are not
// in Oameni.
TEST(ApplicationRecord, NewApplicationTakesItsMembersAlongAllOrNothing)
{
    SessionFixture f;
    Store &store = *f.store;
    store.SetKey("NRCRT", 500);
    const QString path = CreateTemporaryMemberTable(store, f.temp, "MembriNoi");
    ASSERT_TRUE(QFile::exists(path));
    // The members are added before the application has a key. The insert files them under 500 but
    // keeps the member key returned here, as stored[0] shows.
    const qint64 first = AddMember(store, "MembriNoi", -2, {0, "POPA ION", "1800101000010", Currency::fromLei(1000), "beneficiar"});
    AddMember(store, "MembriNoi", -2, {0, "POPA ANA", "2900101000011", Currency::fromLei(500), "partener"});
    EXPECT_EQ(countOf(store, "SELECT COUNT(*) FROM Oameni"), 0);  // nothing stored while editing

    ApplicationRecord r;
    r.monthKey = kMonth;
    r.applicant = "POPA ION";
    r.cnp = "1800101000010";
    r.members = 2;
    // incomePerMember is not set here: the insert works it out as 1500 / 2 = 750.
    r.totalIncome = Currency::fromLei(1500);
    r.number = 9;
    r.date = QDate(2026, 11, 20);
    r.tariff = Currency::fromLei(400);
    r.rooms = 2;
    r.months = 5;
    const qint64 key = InsertApplication(store, OfficeSettings::defaults(), r, "MembriNoi");
    EXPECT_EQ(key, 500);
    EXPECT_EQ(store.PeekKey("NRCRT"), 501);
    const QList<MemberRow> stored = ReadMembers(store, "Oameni", key);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].memberKey, first);
    EXPECT_EQ(stored[1].income, Currency::fromLei(500));
    const auto back = LoadApplication(store, key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->incomePerMember, Currency::fromLei(750));
    EXPECT_EQ(back->date, QDate(2026, 11, 20));

    // A failure while moving the members takes the application back too.
    store.db().detach("Oameni");
    // A different CNP lets the count below tell a row left by this failed insert from the one
    // stored before.
    r.cnp = "2900101000011";
    EXPECT_ANY_THROW(InsertApplication(store, OfficeSettings::defaults(), r, "MembriNoi"));
    store.db().attach("Oameni", store.tablePath("Oameni"));
    EXPECT_EQ(countOf(store, "SELECT COUNT(*) FROM Cereri WHERE CNP='2900101000011'"), 0);
    EXPECT_EQ(countOf(store, "SELECT COUNT(*) FROM Oameni"), 2);

    // Members are only ever taken from the new application's own table.
    EXPECT_THROW(InsertApplication(store, OfficeSettings::defaults(), r, "Oameni"), std::invalid_argument);
    EXPECT_THROW(ReadMembers(store, "Oameni WHERE 1", key), std::invalid_argument);
}

TEST(ApplicationRecord, ALogLineThatCannotBeWrittenTakesTheStoreBackWholly)
{
    SessionFixture f;
    Store &store = *f.store;
    ActionLog log(store, QStringLiteral("PC - test"));
    CreateTemporaryMemberTable(store, f.temp, "MembriNoi");
    AddMember(store, "MembriNoi", -2, {0, "POPA ION", "1800101000010", Currency::fromLei(1000), "beneficiar"});
    ApplicationRecord r;
    r.monthKey = kMonth;
    r.applicant = "POPA ION";
    r.cnp = "1800101000010";
    r.members = 1;
    r.totalIncome = Currency::fromLei(1000);
    r.number = 9;
    r.tariff = Currency::fromLei(400);
    r.rooms = 2;
    r.months = 5;
    const qint64 key = InsertApplication(store, OfficeSettings::defaults(), r, "MembriNoi", &log);
    EXPECT_EQ(countOf(store, "SELECT COUNT(*) FROM Log WHERE ACTIUNE LIKE 'Adaugare Cerere 9%'"), 1);

    // A Log table that refuses every change (bytes past the records its header counts): neither
    // the new application with its members nor the change of the stored one stays.
    const QString logPath = store.tablePath("Log");
    const qint64 logSize = QFileInfo(logPath).size();
    {
        QFile grown(logPath);
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write(QByteArray(200, ' '));
    }
    AddMember(store, "MembriNoi", -2, {0, "POPA ANA", "2900101000011", Currency::fromLei(500), "beneficiar"});
    ApplicationRecord second = r;
    second.applicant = "POPA ANA";
    second.cnp = "2900101000011";
    second.number = 10;
    EXPECT_ANY_THROW(InsertApplication(store, OfficeSettings::defaults(), second, "MembriNoi", &log));
    EXPECT_EQ(countOf(store, "SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_EQ(countOf(store, "SELECT COUNT(*) FROM Oameni"), 1);

    auto changed = *LoadApplication(store, key);
    changed.applicant = "POPA ION VASILE";
    EXPECT_ANY_THROW(UpdateApplication(store, OfficeSettings::defaults(), changed, &log));
    EXPECT_EQ(LoadApplication(store, key)->applicant, "POPA ION");

    // The log mended: the change goes through with its line.
    ASSERT_TRUE(QFile::resize(logPath, logSize));
    UpdateApplication(store, OfficeSettings::defaults(), changed, &log);
    EXPECT_EQ(LoadApplication(store, key)->applicant, "POPA ION VASILE");
    EXPECT_EQ(countOf(store, "SELECT COUNT(*) FROM Log WHERE ACTIUNE LIKE 'Modificare Cerere 9%'"), 1);
}

TEST(ApplicationRecord, StoredAidIsOneRoundingOfTheWholeProduct)
{
    SessionFixture f;
    Store &store = *f.store;
    CreateTemporaryMemberTable(store, f.temp, "MembriNoi");
    ApplicationRecord r;
    r.monthKey = kMonth;
    r.applicant = "POPA ION";
    r.cnp = "1800101000010";
    r.members = 1;
    r.totalIncome = Currency::fromLei(600);  // 60%
    r.number = 9;
    r.tariff = *Currency::parse(u"312.4567");
    r.rooms = 2;
    r.months = 5;
    const qint64 key = InsertApplication(store, OfficeSettings::defaults(), r, "MembriNoi");
    // 1.31 x 312.4567 x 60 / 100 = 245.59096620; rounding 187.47402 first gives 245.5909
    dbf::Query q(store.db(), "SELECT CUANTUM, VALMAX, TOTAL FROM Cereri WHERE NRCRT=?", {key});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.currency(0), Currency::fromLei(60));
    EXPECT_EQ(q.currency(1).toFixed(4), "245.5910");
    EXPECT_EQ(q.currency(2).toFixed(4), "1227.9600");  // 5 x 245.5910 = 1227.955, rounded by the field
}

TEST(ApplicationRecord, UpdateKeepsKeyMonthAndDisposition)
{
    SessionFixture f;
    Store &store = *f.store;
    addApplication(store, {10, kMonth, 7, "POPA ION"});
    // The disposition is written by a statement, outside the record, so the last checks show that
    // the update leaves these two columns alone.
    store.db().exec("UPDATE Cereri SET NR_DISP='D12', DATADISP='2026-11-25' WHERE NRCRT=10");
    auto r = *LoadApplication(store, 10);
    r.applicant = "POPA ION VASILE";
    r.monthKey = kMonth + 5;  // not written by an update
    r.status = "RESPINS";
    r.rejectionReason = "VENIT PESTE LIMITA";
    UpdateApplication(store, OfficeSettings::defaults(), r);
    const auto back = *LoadApplication(store, 10);
    EXPECT_EQ(back.applicant, "POPA ION VASILE");
    EXPECT_EQ(back.monthKey, kMonth);
    EXPECT_EQ(back.rejectionReason, "VENIT PESTE LIMITA");
    EXPECT_EQ(back.total, Currency());
    dbf::Query q(store.db(), "SELECT NR_DISP, DATADISP FROM Cereri WHERE NRCRT=10");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "D12");
    EXPECT_EQ(q.date(1), QDate(2026, 11, 25));
}

TEST(ApplicationRecord, ReasonsListRoundTripsInCodePage1250)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Motive.lst");
    // A list file that does not exist yet reads as an empty list.
    EXPECT_TRUE(ReadReasons(path).isEmpty());
    QString error;
    ASSERT_TRUE(WriteReasons(path, {"Venit peste plafon", "Lipsa acte - ședere"}, &error)) << error.toStdString();
    QFile file(path);
    // Opened without QIODevice::Text, so the line ends arrive as stored and \r\n can be checked.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("Venit peste plafon\r\n"));
    EXPECT_EQ(bytes.count('\n'), 2);
    // The comma-below letter of the list comes back as the code page's cedilla letter.
    EXPECT_EQ(ReadReasons(path), (QStringList{"Venit peste plafon", "Lipsa acte - \u015Federe"}));
}

namespace {

// An application of a household of two that passes every input check.
ApplicationRecord passingRecord()
{
    ApplicationRecord r;
    r.number = 4;
    r.startMonthKey = 10 + 12 * 2026;
    r.months = 5;
    r.thermalSupplier = "TERMO SA";
    r.tariff = Currency::fromLei(400);
    r.applicant = r.titular = "POPA ION";
    r.locality = "DEVA";
    r.members = 2;
    r.children14 = 1;
    r.rooms = 1;
    r.monthKey = kMonth;
    r.cnp = "1800101120017";
    return r;
}

}  // namespace

TEST(ApplicationRecord, InputChecksWithoutAWindow)
{
    const ApplicationRecord r = passingRecord();
    ASSERT_FALSE(CheckApplicationInputs(r, false)) << CheckApplicationInputs(r, false)->message.toStdString();

    // Several faults: the first in the editor's order is the one reported.
    ApplicationRecord bad = r;
    bad.rooms = 0;
    bad.members = 0;
    bad.applicant = QString(33, u'A');
    auto problem = CheckApplicationInputs(bad, false);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->input, ApplicationInput::Applicant);
    EXPECT_EQ(problem->message, "Numele are mai mult de 32 de caractere!");

    // A short supplier matters for the thermal supplement even without thermal aid.
    bad = r;
    bad.thermalAid = false;
    bad.thermalSupplier = "ABC";
    EXPECT_FALSE(CheckApplicationInputs(bad, false));
    ASSERT_TRUE(CheckApplicationInputs(bad, true));
    EXPECT_EQ(CheckApplicationInputs(bad, true)->input, ApplicationInput::Supplier);

    // A reason is needed only for a rejection.
    bad = r;
    bad.status = "RESPINS";
    EXPECT_EQ(CheckApplicationInputs(bad, false)->message, "Nu ati scris motivul!");
    bad.rejectionReason = "Acte lipsa";
    EXPECT_FALSE(CheckApplicationInputs(bad, false));
}

TEST(ApplicationRecord, TariffIsRequiredOnlyWithTheThermalAid)
{
    ApplicationRecord r = passingRecord();
    const struct {
        bool thermalAid, thermalSupplement;
        const char *tariff;
        bool refused;
    } cases[] = {
        {true, false, "0", true},    {true, true, "0", true},    {true, false, "-5", true}, {true, false, "0.0001", false},
        {false, false, "0", false},  {false, true, "0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.thermalAid ? "aid " : "no aid ") + (c.thermalSupplement ? "supplement " : "") + c.tariff);
        r.thermalAid = c.thermalAid;
        r.tariff = *Currency::parse(QString::fromLatin1(c.tariff));
        const auto problem = CheckApplicationInputs(r, c.thermalSupplement);
        if (!c.refused) {
            EXPECT_FALSE(problem) << problem->message.toStdString();
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->message, "Lipseste Tariful GCal!");
        EXPECT_EQ(problem->input, ApplicationInput::Tariff);
    }
}
