// Form F 2201 for ANAF: the people of the month from the tables, the split into files, the
// minors left out, the root and its attributes, the files checked by xmllint and read back by
// Python's own XML parser; the menu command and vatrix-cli end to end; a write that fails.

#include "reports/f2201/f2201_export.h"
#include "ui/main_window.h"

#include "../dialogs/modal_helper.h"
#include "../fault_injection.h"
#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "core/dialogs/progress_window.h"
#include "qt_printers.h"

#include "core/text/clock.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

using namespace vatrix;
using vatrix::testing::SessionFixture;

namespace {

// The fixed "now" behind the expected numbers: the 250 ms are worth about 29 units of the request
// number, so changing any part of this time also changes the 443294376765 expected below.
const QDateTime kNow(QDate(2026, 11, 20), QTime(10, 30, 15, 250));

// A clock that moves one minute at every reading, so each file shows which reading it took.
struct SteppingClock {
    // The count sits behind a shared pointer so that copies of the functor go on with the same
    // count, and so that the const call operator can still advance it.
    std::shared_ptr<int> readings = std::make_shared<int>(0);
    // The old count is used before it is raised: the first reading is kNow itself, the second
    // 10:31:15, the third 10:32:15.
    QDateTime operator()() const { return kNow.addSecs(60 * (*readings)++); }
};

// The number becomes both the name's suffix and the application number, so a record can be
// recognised by its nr_dosar after the file is read back. The date is the same for everybody.
F2201Person person(int number, const QString &cnp)
{
    return {QStringLiteral("PERSOANA %1").arg(number), cnp, QString::number(number), QDate(2026, 11, 3)};
}

// Makes people born on 1 January 1980 with application numbers 1 to count. The running number is
// padded to six digits, so each CNP has its 13 digits: the first is 1800101000001.
QList<F2201Person> adults(int count)
{
    QList<F2201Person> people;
    for (int i = 1; i <= count; ++i)
        people << person(i, QStringLiteral("1800101%1").arg(i, 6, 10, QChar(u'0')));
    return people;
}

// Python's parser reads a file back: the root's attributes in their order and, per element,
// its name, namespace and attributes.
QJsonObject readBack(const QString &path)
{
    // The script prints one JSON object. Attributes go out as [name, value] pairs rather than as
    // an object, which keeps their order; text nodes between the elements, such as the
    // indentation, are skipped.
    static const char *script = R"(
import json, sys
from xml.dom import minidom
doc = minidom.parse(sys.argv[1])
root = doc.documentElement
def attrs(e):
    return [[e.attributes.item(i).name, e.attributes.item(i).value] for i in range(e.attributes.length)]
kids = [e for e in root.childNodes if e.nodeType == e.ELEMENT_NODE]
print(json.dumps({'root': root.tagName, 'ns': root.namespaceURI, 'attrs': attrs(root),
                  'children': [{'name': e.tagName, 'ns': e.namespaceURI, 'attrs': attrs(e)} for e in kids]}))
)";
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        // Marks the running test as failed but does not stop it: the caller gets an empty object,
        // in which there are no children and every root attribute reads as absent.
        ADD_FAILURE() << "python could not read " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// xmllint's verdict on a file; an empty string when it is well formed.
QString xmllintComplaint(const QString &path)
{
    // With --noout a sound file prints nothing, so the verdict rests on the exit code. The fixed
    // suffix keeps the complaint non-empty even when xmllint fails without writing to stderr.
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not end");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (exit code)");
}

// Looks for the program in PATH; the tests that need it skip themselves when it is not there.
bool haveXmllint() { return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty(); }

// Collects one attribute over the root's child elements, in document order. An element without the
// attribute adds nothing, so the length of the list equals the number of elements only when all of
// them carry it.
QStringList children(const QJsonObject &file, const QString &attribute)
{
    QStringList values;
    for (const auto &child : file.value(QStringLiteral("children")).toArray())
        for (const auto &a : child.toObject().value(QStringLiteral("attrs")).toArray())
            if (a.toArray()[0].toString() == attribute)
                values << a.toArray()[1].toString();
    return values;
}

// The marker for a missing attribute keeps it apart from one that is present but empty.
QString rootAttribute(const QJsonObject &file, const QString &name)
{
    for (const auto &a : file.value(QStringLiteral("attrs")).toArray())
        if (a.toArray()[0].toString() == name)
            return a.toArray()[1].toString();
    return QStringLiteral("<absent>");
}

// The marker makes a file that cannot be opened differ from an empty one, so a comparison with
// expected bytes fails instead of passing by chance.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// Worked through for kNow: 20.11.2026 is day 46346, less 2017 is 44329, giving 443290000000. The
// time is 37815.25 of 86400 seconds, a fraction of 0.4376765, which adds 4376765.
TEST(F2201, RequestNumberIsTheTruncatedDateTimeNumber)
{
    // days since 30.12.1899 with the time as fraction, less 2017, times 10 000 000, truncated
    EXPECT_EQ(f2201RequestBase(kNow), 443294376765);
    EXPECT_EQ(f2201RequestBase(QDateTime(QDate(2026, 11, 20), QTime(0, 0))), 443290000000);
    // 8.64 ms is one unit: 8 ms after midnight still gives the day's round number
    EXPECT_EQ(f2201RequestBase(QDateTime(QDate(2026, 11, 20), QTime(0, 0, 0, 8))), 443290000000);
    // 9 ms make 1.04 units and truncate to 1, while 8 ms make 0.93 and truncate to 0; rounding
    // would give 1 for both.
    EXPECT_EQ(f2201RequestBase(QDateTime(QDate(2026, 11, 20), QTime(0, 0, 0, 9))), 443290000001);
}

TEST(F2201, MinorsAreThoseWhoTurn18TodayOrLater)
{
    const QDate today(2026, 11, 20);
    const struct {
        const char *cnp;
        bool adult;
    } cases[] = {
        {"5081120123456", false},  // 18 today
        {"6081121123456", false},  // 18 tomorrow
        {"5081119123456", true},   // 18 yesterday
        {"1800101000011", true},
        {"6101010123456", false},  // born 2010
        {"12345", true},           // too short for a date
        {"1801340000000", true},   // month 13: no date
        {"", true},
        {"ABCDEFGHIJKLM", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f2201IsAdult(QString::fromLatin1(c.cnp), today), c.adult) << c.cnp;
}

// The 18th birthday is the day and month of birth (29 February: 1 March of a common year), and a
// person whose 18th birthday is the day of the run is left out.
TEST(F2201, EighteenIsCountedByBirthdayAroundTwentyNinthFebruary)
{
    const struct {
        QDate today;
        const char *cnp;
        bool adult;
    } cases[] = {
        // a leap year: born in a common year
        {{2024, 2, 28}, "5060228123456", false},  // 18 today
        {{2024, 2, 28}, "6060301123456", false},
        {{2024, 2, 29}, "5060228123456", true},   // 18 yesterday (216 months back left them out)
        {{2024, 2, 29}, "6060301123456", false},
        {{2024, 3, 1}, "5060228123456", true},
        {{2024, 3, 1}, "6060301123456", false},   // 18 today
        {{2024, 3, 2}, "6060301123456", true},
        // a common year: born in a leap year
        {{2026, 2, 28}, "5080228123456", false},  // 18 today
        {{2026, 2, 28}, "5080229123456", false},
        {{2026, 2, 28}, "6080301123456", false},
        {{2026, 3, 1}, "5080228123456", true},
        {{2026, 3, 1}, "5080229123456", false},   // 18 today, 1 March
        {{2026, 3, 1}, "6080301123456", false},   // 18 today
        {{2026, 3, 2}, "5080229123456", true},
        {{2026, 3, 2}, "6080301123456", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f2201IsAdult(QString::fromLatin1(c.cnp), c.today), c.adult)
            << c.cnp << " on " << c.today.toString("dd.MM.yyyy").toStdString();
}

// A resident's or foreigner's code (7, 8, 9) carries no century: read on the day of the run, a
// child born in the 2000s is not an adult born a century earlier.
TEST(F2201, AResidentChildIsAMinor)
{
    const QDate today(2026, 11, 20);
    EXPECT_FALSE(f2201IsAdult(QStringLiteral("7150101123458"), today));  // 11 years old, not 111
    EXPECT_FALSE(f2201IsAdult(QStringLiteral("8081120123456"), today));  // 18 today
    EXPECT_TRUE(f2201IsAdult(QStringLiteral("8081119123456"), today));   // 18 yesterday
    EXPECT_TRUE(f2201IsAdult(QStringLiteral("9750620123456"), today));   // 2075 is to come: 1975
    EXPECT_TRUE(f2201IsAdult(QStringLiteral("7261121123456"), today));   // tomorrow in 2026 is 1926
}

TEST(F2201, TheDocumentIsExactlyTheForm)
{
    const F2201Person p = person(7, QStringLiteral("1800101000011"));
    F2201Options options;
    options.folder = QStringLiteral("/srv/anaf");
    options.fiscalCode = QStringLiteral(" 4321 ");
    const QByteArray xml = f2201Document({&p}, 443294376766, options, kNow);
    EXPECT_EQ(QString::fromUtf8(xml),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<F2201 xmlns=\"mfp:anaf:dgti:primarii:formulare:v1\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:schemaLocation=\"mfp:anaf:dgti:primarii:formulare:v1 file:///srv/anaf/F2201_1.xsd\" "
                             "Req_id=\"443294376766\" Cui_primarie=\"4321\" Data_creare_mesaj=\"202611201030\">\n"
                             "  <persoane cif=\"1800101000011\" motiv=\"2\" nr_dosar=\"7\" data_dosar=\"03.11.2026\" banci=\"0\" "
                             "venituri_cu_sume=\"1\" venituri_fara_sume=\"0\" bunuri=\"1\"/>\n"
                             "</F2201>\n"));
}

TEST(F2201, TheSchemaLocationIsTheNamespaceAndOneFileUrlWhateverTheFolder)
{
    const F2201Person p = person(7, QStringLiteral("1800101000011"));
    const struct {
        QString folder, url;
    } cases[] = {
        {QStringLiteral("/srv/anaf"), QStringLiteral("file:///srv/anaf/F2201_1.xsd")},
        {QString::fromUtf8("/home/primaria/Dosar ANAF/Ţară"),
         QStringLiteral("file:///home/primaria/Dosar%20ANAF/%C5%A2ar%C4%83/F2201_1.xsd")},
        {QStringLiteral("/srv/100% sigur/#1?"), QStringLiteral("file:///srv/100%25%20sigur/%231%3F/F2201_1.xsd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        F2201Options options;
        options.folder = c.folder;
        options.fiscalCode = QStringLiteral("4321");
        QXmlStreamReader reader(f2201Document({&p}, 1, options, kNow));
        ASSERT_TRUE(reader.readNextStartElement()) << reader.errorString().toStdString();
        const QStringList tokens = reader.attributes()
                                       .value(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                                              QStringLiteral("schemaLocation"))
                                       .toString()
                                       .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_EQ(tokens, (QStringList{QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1"), c.url}));
        // a local file without a host, that leads back to the folder
        const QUrl url(tokens[1], QUrl::StrictMode);
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.host(), QString());
        EXPECT_EQ(url.toLocalFile(), c.folder + QStringLiteral("/F2201_1.xsd"));
    }
}

// Writes real files for sizes on both sides of each break, and checks the split, the numbering,
// the time stamps and the progress calls together.
TEST(F2201, FilesBreakAtEvery501stRecordWithConsecutiveRequestNumbers)
{
    if (!haveXmllint())
        GTEST_SKIP() << "xmllint is not installed";
    // A new file starts at records 501 and 1002, the multiples of 501. The first file therefore
    // holds at most 500 records and the next one 501: 1001 records give 500 and 501, and one more
    // opens a third file.
    const struct {
        int records;
        QList<int> perFile;
    } cases[] = {{1, {1}}, {500, {500}}, {501, {500, 1}}, {1001, {500, 501}}, {1002, {500, 501, 1}}};
    for (const auto &c : cases) {
        QTemporaryDir out;
        F2201Options options;
        options.folder = out.path();
        options.fiscalCode = QStringLiteral("4321");
        // A fresh clock for each case starts again at kNow, so the expected request numbers do not
        // depend on the cases run before.
        options.clock = SteppingClock();
        qsizetype steps = 0, lastDone = 0;
        // The first argument is the zero-based index of the record just reached, the second the
        // number of all records, not of those in the current file.
        options.progress = [&](qsizetype done, qsizetype all) {
            ++steps;
            lastDone = done;
            EXPECT_EQ(all, c.records);
        };
        const QList<F2201Person> people = adults(c.records);
        const F2201Outcome outcome = writeF2201(people, options);
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        ASSERT_EQ(outcome.files.size(), c.perFile.size()) << c.records;
        EXPECT_EQ(f2201FileCount(c.records), c.perFile.size()) << c.records;
        EXPECT_EQ(outcome.written, c.records);
        EXPECT_EQ(steps, c.records / 10) << c.records;  // one step per ten records, as the bar's maximum
        // With a single record there is no step and lastDone keeps its initial value. With 501
        // records there are 50 steps and the last one reports 499.
        if (steps) {
            EXPECT_EQ(lastDone, (c.records / 10) * 10 - 1);
        }
        // The application number expected to open the next file. As the people are numbered from
        // 1, it moves through 1, 501 and 1002 in the largest case.
        int first = 1;
        for (qsizetype n = 0; n < c.perFile.size(); ++n) {
            ASSERT_EQ(outcome.files[n], out.filePath(QStringLiteral("F2201_%1.xml").arg(n + 1)));
            EXPECT_EQ(xmllintComplaint(outcome.files[n]), QString());
            const QJsonObject file = readBack(outcome.files[n]);
            const QStringList numbers = children(file, QStringLiteral("nr_dosar"));
            // This has to stop the test on a mismatch, because first() and last() below may not be
            // called on an empty list.
            ASSERT_EQ(numbers.size(), c.perFile[n]) << c.records << " file " << n + 1;
            EXPECT_EQ(numbers.first(), QString::number(first));
            EXPECT_EQ(numbers.last(), QString::number(first + c.perFile[n] - 1));
            first += c.perFile[n];
            // the first reading of the clock numbers the run, each file then takes one more
            EXPECT_EQ(rootAttribute(file, QStringLiteral("Req_id")), QString::number(443294376765 + 1 + n));
            // The numbering of the run used up reading 0, so file 1 carries 202611201031 and file
            // 2 202611201032.
            EXPECT_EQ(rootAttribute(file, QStringLiteral("Data_creare_mesaj")),
                      kNow.addSecs(60 * (n + 1)).toString(QStringLiteral("yyyyMMddHHmm")));
        }
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), c.perFile.size());  // no temporary left
    }
}

// The split goes by position in the list, before minors are left out. Here 491 adults would fit in
// one file if they alone were counted, yet two files are expected.
TEST(F2201, MinorsCountInThePositionsButAreNotWritten)
{
    QTemporaryDir out;
    QList<F2201Person> people = adults(502);
    // The first ten records are minors, so file 1 spans records 1 to 500 but holds 490 people and
    // begins with application 11.
    for (int i = 0; i < 10; ++i)
        people[i].cnp = QStringLiteral("5100101000011");      // born 2010
    people[500].cnp = QStringLiteral("5081120123456");        // 18 today: record 501 begins file 2 all the same
    people[501].cnp = QStringLiteral("12345");                // no birth date: written
    F2201Options options;
    options.folder = out.path();
    options.fiscalCode = QStringLiteral("4321");
    options.clock = [] { return kNow; };
    const F2201Outcome outcome = writeF2201(people, options);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    ASSERT_EQ(outcome.files.size(), 2);
    // 502 people less the ten minors at the start and the one at record 501.
    EXPECT_EQ(outcome.written, 491);
    const QStringList second = children(readBack(outcome.files[1]), QStringLiteral("cif"));
    EXPECT_EQ(second, QStringList{QStringLiteral("12345")});
    const QStringList first = children(readBack(outcome.files[0]), QStringLiteral("nr_dosar"));
    ASSERT_EQ(first.size(), 490);
    EXPECT_EQ(first.first(), QStringLiteral("11"));

    // nobody adult: still one file, the root alone
    QTemporaryDir minorsOnly;
    options.folder = minorsOnly.path();
    // Takes just the ten minors from the head of the list. The run still succeeds and writes a
    // file.
    const F2201Outcome none = writeF2201(QList<F2201Person>(people.begin(), people.begin() + 10), options);
    ASSERT_TRUE(none.ok);
    ASSERT_EQ(none.files.size(), 1);
    const QJsonObject file = readBack(none.files[0]);
    EXPECT_EQ(file.value(QStringLiteral("root")).toString(), QStringLiteral("F2201"));
    EXPECT_TRUE(file.value(QStringLiteral("children")).toArray().isEmpty());
}

TEST(F2201, OutsideTextCannotChangeTheStructure)
{
    if (!haveXmllint())
        GTEST_SKIP() << "xmllint is not installed";
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("a\"b<c>&d"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QList<F2201Person> people = adults(2);
    people[0].cnp = QStringLiteral("1\"/><persoane cif=\"2");
    people[1].cnp = QStringLiteral("18001010\x01" "00011&amp;");
    F2201Options options;
    options.folder = folder;
    options.fiscalCode = QStringLiteral("43\"21'<x/>");
    const F2201Outcome outcome = writeF2201(people, options);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(xmllintComplaint(outcome.files[0]), QString());
    const QJsonObject file = readBack(outcome.files[0]);
    const QJsonArray kids = file.value(QStringLiteral("children")).toArray();
    ASSERT_EQ(kids.size(), 2);
    EXPECT_EQ(children(file, QStringLiteral("cif")),
              (QStringList{QStringLiteral("1\"/><persoane cif=\"2"), QStringLiteral("1800101000011&amp;")}));
    EXPECT_EQ(rootAttribute(file, QStringLiteral("Cui_primarie")), QStringLiteral("43\"21'<x/>"));
    EXPECT_EQ(rootAttribute(file, QStringLiteral("xsi:schemaLocation")),
              QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1 file://") + root.path()
                  + QStringLiteral("/a%22b%3Cc%3E&d/F2201_1.xsd"));
    // the persoane elements sit in the root's namespace, without a declaration of their own
    EXPECT_EQ(file.value(QStringLiteral("ns")).toString(), QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1"));
    for (const auto &kid : kids) {
        EXPECT_EQ(kid.toObject().value(QStringLiteral("ns")).toString(), QStringLiteral("mfp:anaf:dgti:primarii:formulare:v1"));
        EXPECT_EQ(kid.toObject().value(QStringLiteral("attrs")).toArray().size(), 8);
    }
}

TEST(F2201, AFailedRunNamesWhatFailedAndLeavesThePreviousRunsFilesAsTheyWere)
{
    // a folder that cannot be made (its "parent" is a file)
    QTemporaryDir root;
    ASSERT_TRUE(QFile(root.filePath(QStringLiteral("plain"))).open(QIODevice::WriteOnly));
    F2201Options options;
    options.folder = root.filePath(QStringLiteral("plain/F2201"));
    options.fiscalCode = QStringLiteral("4321");
    F2201Outcome outcome = writeF2201(adults(3), options);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.files.isEmpty());
    EXPECT_TRUE(outcome.error.contains(QDir::toNativeSeparators(options.folder))) << outcome.error.toStdString();

    // the previous run wrote three files; the disk fills up while the second file of this run is
    // written: the three stay byte for byte and no file of this run is left
    vatrix::test::SmallDisk disk(768);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    options.folder = disk.filePath(QStringLiteral("ANAF"));
    ASSERT_TRUE(QDir().mkpath(options.folder));
    outcome = writeF2201(adults(1100), options);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QStringList previous{QStringLiteral("F2201_1.xml"), QStringLiteral("F2201_2.xml"), QStringLiteral("F2201_3.xml")};
    ASSERT_EQ(vatrix::test::filesIn(options.folder), previous);
    QList<QByteArray> before;
    for (const QString &name : previous)
        before << fileBytes(QDir(options.folder).filePath(name));
    options.progress = [&](qsizetype done, qsizetype) {
        if (done == 509)  // file 1 is written by now
            disk.fill();
    };
    outcome = writeF2201(adults(700), options);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.files.isEmpty());
    EXPECT_TRUE(outcome.error.contains(QDir::toNativeSeparators(QDir(options.folder).filePath(QStringLiteral("F2201_2.xml")))))
        << outcome.error.toStdString();
    EXPECT_EQ(QDir(options.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), previous);
    for (int i = 0; i < previous.size(); ++i)
        EXPECT_TRUE(fileBytes(QDir(options.folder).filePath(previous[i])) == before[i]) << previous[i].toStdString() << " changed";

    // with room again, this run's two files take the place of all three
    QFile::remove(disk.filePath(QStringLiteral("filler")));
    options.progress = {};
    outcome = writeF2201(adults(700), options);
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(outcome.files, (QStringList{QDir(options.folder).filePath(QStringLiteral("F2201_1.xml")),
                                          QDir(options.folder).filePath(QStringLiteral("F2201_2.xml"))}));
    EXPECT_EQ(QDir(options.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("F2201_1.xml"), QStringLiteral("F2201_2.xml")}));
    EXPECT_TRUE(fileBytes(QDir(options.folder).filePath(QStringLiteral("F2201_2.xml"))).endsWith("</F2201>\n"));
}

namespace {

class F2201Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.office.uatName = QStringLiteral("ALBESTI");
        f.office.county = QStringLiteral("ALBA");
        f.office.fiscalCode = QStringLiteral("4321");
        f.session->setWorkMonth(QStringLiteral("11.2026"));
    }
    void application(int key, int month, int number, const char *status, const QString &date = QStringLiteral("2026-11-03"))
    {
        f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, NR_CERE, DATACERE, STATUT) VALUES (?,?,?,?,?)"),
                           {key, month, number, date, QString::fromLatin1(status)});
    }
    void member(int key, int application, const char *name, const char *cnp)
    {
        f.store->db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP) VALUES (?,?,?,?)"),
                           {key, application, QString::fromLatin1(name), QString::fromLatin1(cnp)});
    }
    // The applications of the tests: two approved ones sharing a member, one listing a member
    // twice, a minor, a rejected application and an approved one of another month.
    void fill()
    {
        const int month = f.session->workMonthKey();
        application(1, month, 20, "APROBAT");
        application(2, month, 10, "APROBAT", QStringLiteral("2026-10-30"));
        application(3, month, 5, "RESPINS");
        application(4, month - 1, 1, "APROBAT");
        application(5, month, 9, "APROBAT");  // 9 before 10: numbers, not texts
        member(1, 1, "POP ION", "1800101000011");
        member(2, 1, "POP ANA", "2850202000022");
        member(3, 1, "POP ANA", "2850202000022");  // listed twice: once in the form
        member(4, 1, "POP MIHAI", minorCnp.toLatin1().constData());
        member(5, 2, "POP ION", "1800101000011");  // also in application 20: written under both
        member(6, 3, "RESPINS ION", "1700101000044");
        member(7, 4, "ALTA LUNA", "1700101000055");
        member(8, 5, "ZETA ION", "1700101000066");
    }

    SessionFixture f;
    // a minor: ten years old whatever the day the suite runs
    const QString minorCnp =
        QStringLiteral("5%1000033").arg(vatrix::clock::today().addYears(-10).toString(QStringLiteral("yyMMdd")));
};

}  // namespace

TEST_F(F2201Tables, PeopleOfTheApprovedApplicationsOfTheMonth)
{
    fill();
    const QList<F2201Person> people = f2201People(f.store->db(), f.session->workMonthKey());
    QStringList rows;
    for (const F2201Person &p : people)
        rows << QStringLiteral("%1|%2|%3|%4").arg(p.applicationNumber, p.name, p.cnp, p.applicationDate.toString(u"dd.MM.yyyy"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("9|ZETA ION|1700101000066|03.11.2026"),
                                 QStringLiteral("10|POP ION|1800101000011|30.10.2026"),
                                 QStringLiteral("20|POP ANA|2850202000022|03.11.2026"),
                                 QStringLiteral("20|POP ION|1800101000011|03.11.2026"),
                                 QStringLiteral("20|POP MIHAI|%1|03.11.2026").arg(minorCnp)}));
    EXPECT_TRUE(f2201People(f.store->db(), f.session->workMonthKey() + 1).isEmpty());
}

// Runs the command four times on one window: empty month, cancelled choice, success and failed
// write. The messages pile up over the runs, so each index below depends on the runs before it.
TEST_F(F2201Tables, TheMenuCommandAsksForTheFolderAndWritesTheFiles)
{
    TForm3 window(*f.session);
    QAction *command = nullptr;
    // The command is found by its visible text, so a changed menu caption stops the test at the
    // assertion below.
    for (QAction *a : window.reportsMenu()->actions())
        if (a->text() == QStringLiteral("Formularul F 2201 ANAF - XML"))
            command = a;
    ASSERT_TRUE(command);

    // nobody in the month
    command->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].title, QStringLiteral("F 2201"));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("\rNu aveti nicio persoana pe luna curenta!"));
    EXPECT_EQ(f.messages[0].kind, dialogs::Error);

    fill();
    QTemporaryDir out;
    // cancelled folder choice: nothing written, nothing said
    whenModal<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    command->trigger();
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    QString title;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        title = dialog->windowTitle();
        dialog->setDirectory(out.path());
        // QFileDialog declares accept() protected, while it is public in QDialog, hence the cast.
        static_cast<QDialog *>(dialog)->accept();
    });
    command->trigger();
    EXPECT_EQ(title, QStringLiteral("Alegeti directorul unde punem Raportul"));
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_EQ(f.messages[1].title, QStringLiteral("ANAF F2201"));
    EXPECT_EQ(f.messages[1].text, QStringLiteral("\rXML a fost creat!\rIncarcati-l in DuckIntegrator!"));
    EXPECT_EQ(f.messages[1].kind, dialogs::Information);
    // The progress window is a single shared instance that keeps its text after the run, so the
    // caption can still be checked once the window is hidden.
    EXPECT_EQ(dialogs::TContor::instance().descr(), QStringLiteral("Generez XML-ul..."));
    EXPECT_FALSE(dialogs::TContor::instance().isVisible());
    const QJsonObject file = readBack(out.filePath(QStringLiteral("F2201_1.xml")));
    // Application 20 appears twice, for POP ANA and POP ION; POP MIHAI is gone because he is a
    // minor.
    EXPECT_EQ(children(file, QStringLiteral("nr_dosar")),
              (QStringList{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("20")}));
    EXPECT_EQ(rootAttribute(file, QStringLiteral("Cui_primarie")), QStringLiteral("4321"));

    // a folder that cannot be written: the error, and no success
    ASSERT_TRUE(QFile::remove(out.filePath(QStringLiteral("F2201_1.xml"))));
    // A folder bearing the output file's name blocks the write whatever rights the test has. The
    // file of the previous run had to be removed first to free the name.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("F2201_1.xml")));  // a folder where the file goes
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        dialog->setDirectory(out.path());
        static_cast<QDialog *>(dialog)->accept();
    });
    command->trigger();
    ASSERT_EQ(f.messages.size(), 3);
    EXPECT_EQ(f.messages[2].kind, dialogs::Error);
    EXPECT_TRUE(f.messages[2].text.contains(QStringLiteral("F2201_1.xml"))) << f.messages[2].text.toStdString();
}

TEST_F(F2201Tables, TheToolWritesTheFilesOfTheChosenMonth)
{
    fill();
    f.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), QStringLiteral("4321"));
    f.store.reset();  // the tool opens the tables itself
    QTemporaryDir out;
    auto run = [&](const QStringList &arguments, QString *stdoutText = nullptr, QString *stderrText = nullptr) {
        QProcess p;
        p.start(QStringLiteral(VATRIX_CLI_PATH), QStringList{QStringLiteral("f2201")} + arguments
                                                     + QStringList{QStringLiteral("--data"), f.data, QStringLiteral("--quiet")});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (stdoutText)
            *stdoutText = QString::fromUtf8(p.readAllStandardOutput());
        if (stderrText)
            *stderrText = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out1, err1;
    ASSERT_EQ(run({out.path()}, &out1, &err1), 0) << err1.toStdString();
    EXPECT_EQ(out1.trimmed(), QDir::toNativeSeparators(out.filePath(QStringLiteral("F2201_1.xml"))));
    const QJsonObject file = readBack(out.filePath(QStringLiteral("F2201_1.xml")));
    EXPECT_EQ(children(file, QStringLiteral("cif")),
              (QStringList{QStringLiteral("1700101000066"), QStringLiteral("1800101000011"), QStringLiteral("2850202000022"),
                           QStringLiteral("1800101000011")}));
    EXPECT_EQ(rootAttribute(file, QStringLiteral("Cui_primarie")), QStringLiteral("4321"));

    // files already there are replaced only with --replace
    const QByteArray first = fileBytes(out.filePath(QStringLiteral("F2201_1.xml")));
    QString err4;
    EXPECT_EQ(run({out.path(), QStringLiteral("--month"), QStringLiteral("10.2026")}, nullptr, &err4), 1);
    EXPECT_TRUE(err4.contains(QStringLiteral("--replace"))) << err4.toStdString();
    EXPECT_EQ(fileBytes(out.filePath(QStringLiteral("F2201_1.xml"))), first);
    ASSERT_EQ(run({out.path(), QStringLiteral("--month"), QStringLiteral("10.2026"), QStringLiteral("--replace")}), 0);
    EXPECT_EQ(children(readBack(out.filePath(QStringLiteral("F2201_1.xml"))), QStringLiteral("cif")),
              QStringList{QStringLiteral("1700101000055")});

    // the month before holds one approved application
    QTemporaryDir before;
    ASSERT_EQ(run({before.path(), QStringLiteral("--month"), QStringLiteral("10.2026")}), 0);
    EXPECT_EQ(children(readBack(before.filePath(QStringLiteral("F2201_1.xml"))), QStringLiteral("cif")),
              QStringList{QStringLiteral("1700101000055")});

    // nobody in the month: refused, nothing written
    QTemporaryDir empty;
    QString err2;
    EXPECT_EQ(run({empty.path(), QStringLiteral("--month"), QStringLiteral("09.2026")}, nullptr, &err2), 1);
    EXPECT_TRUE(err2.contains(QStringLiteral("Nu aveti nicio persoana pe luna curenta!"))) << err2.toStdString();
    EXPECT_TRUE(QDir(empty.path()).isEmpty());

    // a folder that cannot be made: the error names the place, exit 1, no file reported
    ASSERT_TRUE(QFile(out.filePath(QStringLiteral("plain"))).open(QIODevice::WriteOnly));
    QString out3, err3;
    EXPECT_EQ(run({out.filePath(QStringLiteral("plain/sub"))}, &out3, &err3), 1);
    EXPECT_TRUE(out3.isEmpty());
    EXPECT_TRUE(err3.contains(QStringLiteral("plain"))) << err3.toStdString();

    // a fiscal code that is not digits is not sent to the tax administration
    f.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("SIRUES"), QStringLiteral("RO4321"));
    QTemporaryDir refused;
    QString err5;
    EXPECT_EQ(run({refused.path()}, nullptr, &err5), 1);
    EXPECT_TRUE(err5.contains(QStringLiteral("Codul Fiscal de la Administrare (RO4321) trebuie sa contina numai cifre!")))
        << err5.toStdString();
    EXPECT_TRUE(QDir(refused.path()).isEmpty());
}
