// The E.ON supplier report: both workbooks read back by openpyxl (the 27 columns, the names
// split, numbers as numbers and codes as text, the title row alone when empty), the gas
// suppliers offered (a modified application counts), the postal codes kept and a locality
// without one refused.

#include "reports/suppliers/eon_report.h"
#include "reports/suppliers/eon_template.h"

#include "../fault_injection.h"
#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "core/text/clock.h"
#include "core/text/month_key.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace vatrix;
using vatrix::testing::SessionFixture;

namespace {

struct Application {
    QString name, holder, locality;
    QString gasSupplier, gas, electricitySupplier, electricity;
    QString status = QStringLiteral("APROBAT");
};

class EonTest : public ::testing::Test {
protected:
    EonTest()
    {
        f.office.uatName = QStringLiteral("Sancraiu");
        f.office.fiscalCode = QStringLiteral("4322637");
        f.office.county = QStringLiteral("MURES");
        f.office.countyCode = QStringLiteral("26");
        const QDate today = clock::today();
        month = today.year() * 12 + today.month() - 1;
        out = f.root.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
    }

    void add(const Application &a)
    {
        ++key;
        f.store->db().exec(
            QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, VENITM, NR_DISP, STATUT, "
                           "TITG, FURNG, CODCLG, PODG, SUMAG, TITE, FURNE, CODCLE, PODE, SUMAE, TOTAL) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {key, month, a.name, QStringLiteral("18001010000%1").arg(key, 2, 10, QChar(u'0')), a.locality,
             QStringLiteral("Str. Garii %1").arg(key), 3, QStringLiteral("412.33"), QStringLiteral("00%1").arg(key), a.status,
             a.holder, a.gasSupplier, QStringLiteral("0012%1").arg(key), QStringLiteral("RO00%1").arg(key), a.gas, a.holder,
             a.electricitySupplier, QStringLiteral("0034%1").arg(key), QStringLiteral("PE00%1").arg(key), a.electricity, 0});
    }

    QString monthText() const { return QStringLiteral("%1%2").arg(month / 12).arg(month % 12 + 1, 2, 10, QChar(u'0')); }
    QString workbook(const char *name) const
    {
        return QDir(out).filePath(QStringLiteral("EON_TERMICA_RAPORT/") + QLatin1String(name));
    }

    SessionFixture f;
    int month = 0;
    int key = 0;
    QString out;
};

// openpyxl's rows of the first sheet: per cell [type, value] (type "s" text, "n" number).
QJsonObject readXlsx(const QString &path)
{
    static const char *script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[[c.data_type, c.value] for c in r] for r in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=27)]
print(json.dumps({'name': ws.title, 'rows': rows}))
)";
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonArray text(const QString &value) { return {QStringLiteral("s"), value}; }
QJsonArray number(double value) { return {QStringLiteral("n"), value}; }
const QJsonArray kEmpty{QStringLiteral("n"), QJsonValue()};

}  // namespace

TEST(EonNames, SplitAtTheFirstBlank)
{
    const struct {
        const char *name, *family, *given;
    } cases[] = {{"POPESCU ION VASILE", "POPESCU", "ION VASILE"}, {" ION VASILE", "", "ION VASILE"}, {"POPESCU", "POPESCU", ""}, {"", "", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(splitEonName(QString::fromLatin1(c.name)), std::pair(QString::fromLatin1(c.family), QString::fromLatin1(c.given))) << c.name;
}

TEST_F(EonTest, WorkbooksHoldTheTwentySevenColumnsWithTypedValues)
{
    f.settings->WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("SANCRAIU"), QStringLiteral("547525"));
    f.settings->WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("HENDORF"), QStringLiteral("047526"));
    add({QStringLiteral("POPESCU ION"), QStringLiteral("IONESCU"), QStringLiteral("SANCRAIU"), QStringLiteral("EON"), QStringLiteral("95.50"),
         QStringLiteral("EON"), QStringLiteral("30")});
    add({QStringLiteral(" MARIA ANA"), QStringLiteral("POP DAN"), QStringLiteral("HENDORF"), QStringLiteral("EON"), QStringLiteral("40"),
         QStringLiteral("ELECTRICA"), QStringLiteral("25")});
    add({QStringLiteral("ANTON MODIFICAT"), QStringLiteral("ANTON"), QStringLiteral("SANCRAIU"), QStringLiteral("EON"), QStringLiteral("10"), {}, {},
         QStringLiteral("MODIFIC")});
    add({QStringLiteral("BARBU RESPINS"), QStringLiteral("BARBU"), QStringLiteral("SANCRAIU"), QStringLiteral("EON"), QStringLiteral("10"),
         QStringLiteral("EON"), QStringLiteral("10"), QStringLiteral("RESPINS")});
    add({QStringLiteral("CRISAN ALTUL"), QStringLiteral("CRISAN"), QStringLiteral("SANCRAIU"), QStringLiteral("ENGIE"), QStringLiteral("10"), {}, {}});

    const EonOutcome outcome = writeEonReport(*f.session, month, QStringLiteral("EON"), out);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.gasRows, 3);
    EXPECT_EQ(outcome.electricityRows, 1);
    EXPECT_EQ(eonDoneMessage(outcome),
              QStringLiteral("\rRaportul a fost creat!\rSuplimente_Gaz.xlsx: 3 randuri\rSuplimente_Electrica.xlsx: 1 randuri"));

    const QJsonObject gas = readXlsx(workbook(kEonGasName));
    EXPECT_EQ(gas.value("name").toString(), QStringLiteral("Excel Output"));
    const QJsonArray rows = gas.value("rows").toArray();
    ASSERT_EQ(rows.size(), 4);
    QJsonArray titles;
    for (const QString &t : eonColumnTitles())
        titles.append(text(t));
    EXPECT_EQ(rows[0].toArray(), titles);
    // in name order: the leading blank first, then ANTON (a modified application), POPESCU
    const QJsonArray maria{kEmpty,           text("Sancraiu"), text("002"),  number(40),        number(40),  number(0),
                           text("00122"),    text("POP"),      text("DAN"),  number(1010),      text(""),    text("MARIA ANA"),
                           text("1800101000002"), text("MURES"), text("047526"), text("HENDORF"), kEmpty,    text("Str. Garii 2"),
                           kEmpty,           kEmpty,           kEmpty,       kEmpty,            text("RO002"), kEmpty,
                           number(3),        number(412.33),   text(monthText())};
    EXPECT_EQ(rows[1].toArray(), maria);
    EXPECT_EQ(rows[2].toArray().at(10), text("ANTON"));
    EXPECT_EQ(rows[3].toArray().at(10), text("POPESCU"));
    EXPECT_EQ(rows[3].toArray().at(11), text("ION"));
    EXPECT_EQ(rows[3].toArray().at(7), text("IONESCU"));
    EXPECT_EQ(rows[3].toArray().at(8), text(""));
    EXPECT_EQ(rows[3].toArray().at(3), number(95.5));

    const QJsonArray electricity = readXlsx(workbook(kEonElectricityName)).value("rows").toArray();
    ASSERT_EQ(electricity.size(), 2);
    EXPECT_EQ(electricity[1].toArray().at(3), number(30));
    EXPECT_EQ(electricity[1].toArray().at(6), text("00341"));
    EXPECT_EQ(electricity[1].toArray().at(9), number(8010));
    EXPECT_EQ(electricity[1].toArray().at(22), text("PE001"));
}

TEST_F(EonTest, AnEmptyReportKeepsTheTitleRowAlone)
{
    f.settings->WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("SANCRAIU"), QStringLiteral("547525"));
    add({QStringLiteral("CRISAN ALTUL"), QStringLiteral("CRISAN"), QStringLiteral("SANCRAIU"), QStringLiteral("ENGIE"), QStringLiteral("10"), {}, {}});
    const EonOutcome outcome = writeEonReport(*f.session, month, QStringLiteral("EON"), out);
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.gasRows, 0);
    EXPECT_EQ(outcome.electricityRows, 0);
    for (const char *name : {kEonGasName, kEonElectricityName})
        EXPECT_EQ(readXlsx(workbook(name)).value("rows").toArray().size(), 1) << name;
}

TEST_F(EonTest, ALocalityWithoutPostalCodeIsRefusedByName)
{
    f.settings->WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("SANCRAIU"), QStringLiteral("547525"));
    add({QStringLiteral("POPESCU ION"), QStringLiteral("IONESCU"), QStringLiteral("SANCRAIU"), QStringLiteral("EON"), QStringLiteral("95.50"), {}, {}});
    add({QStringLiteral("MARIA ANA"), QStringLiteral("POP"), QStringLiteral("HENDORF"), QStringLiteral("ENGIE"), QStringLiteral("40"), {}, {},
         QStringLiteral("RESPINS")});
    const EonOutcome outcome = writeEonReport(*f.session, month, QStringLiteral("EON"), out);
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("\"HENDORF\""))) << outcome.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath(QStringLiteral("EON_TERMICA_RAPORT"))));

    auto codes = eonPostalCodes(f.store->db(), *f.settings, month);
    EXPECT_EQ(codes, (QList<std::pair<QString, QString>>{{QStringLiteral("HENDORF"), {}}, {QStringLiteral("SANCRAIU"), QStringLiteral("547525")}}));
    codes[0].second = QStringLiteral(" 547526 ");
    saveEonPostalCodes(*f.settings, codes);
    EXPECT_EQ(f.settings->ReadSetting(QStringLiteral("CODURIP"), QStringLiteral("HENDORF")), QStringLiteral("547526"));
    EXPECT_TRUE(writeEonReport(*f.session, month, QStringLiteral("EON"), out).ok());
}

TEST_F(EonTest, SuppliersOfferedIncludeModifiedApplications)
{
    add({QStringLiteral("A"), {}, QStringLiteral("X"), QStringLiteral("EON"), QStringLiteral("10"), {}, {}, QStringLiteral("MODIFIC")});
    add({QStringLiteral("B"), {}, QStringLiteral("X"), QStringLiteral("ENGIE"), QStringLiteral("10"), {}, {}});
    add({QStringLiteral("C"), {}, QStringLiteral("X"), QStringLiteral("PREMIER"), QStringLiteral("10"), {}, {}, QStringLiteral("RESPINS")});
    add({QStringLiteral("D"), {}, QStringLiteral("X"), QStringLiteral("NIMIC"), QStringLiteral("0"), {}, {}});
    EXPECT_EQ(eonSupplierNames(f.store->db(), month), (QStringList{QStringLiteral("ENGIE"), QStringLiteral("EON")}));
}

TEST_F(EonTest, FullDiskLeavesThePreviousWorkbooksWhole)
{
    test::SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    out = disk.path();
    f.settings->WriteSetting(QStringLiteral("CODURIP"), QStringLiteral("SANCRAIU"), QStringLiteral("547525"));
    add({QStringLiteral("POPESCU ION"), QStringLiteral("IONESCU"), QStringLiteral("SANCRAIU"), QStringLiteral("EON"), QStringLiteral("95.50"), {}, {}});
    ASSERT_TRUE(writeEonReport(*f.session, month, QStringLiteral("EON"), out).ok());
    const QByteArray gasBefore = test::readAll(workbook(kEonGasName));
    f.store->db().transaction([&] {
        for (int i = 0; i < 4000; ++i)
            add({QStringLiteral("NUME %1").arg(i), QStringLiteral("TITULAR %1").arg(i), QStringLiteral("SANCRAIU"), QStringLiteral("EON"),
                 QStringLiteral("12.5"), QStringLiteral("EON"), QStringLiteral("7")});
    });
    EXPECT_FALSE(writeEonReport(*f.session, month, QStringLiteral("EON"), out).ok());
    EXPECT_EQ(test::readAll(workbook(kEonGasName)), gasBefore);
    EXPECT_EQ(test::filesIn(QDir(out).filePath(QStringLiteral("EON_TERMICA_RAPORT"))),
              (QStringList{QLatin1String(kEonElectricityName), QLatin1String(kEonGasName)}));
}
