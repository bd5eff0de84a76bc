// The treasury report of the wood supplement: the payments table byte by byte against the
// treasury's layout and read back by dbfread, annex 2 read back by xlrd, annex 3 and the text
// summary; the month without payments, the locality and letter filters, the folder replaced
// whole and left whole when the disk fills up.

#include "reports/treasury/treasury_report.h"
#include "reports/treasury/treasury_templates.h"

#include "../documents/documents_test_support.h"
#include "../fault_injection.h"
#include "../rtf_strict.h"
#include "../windows/session_fixture.h"
#include "core/dbf/sql_database.h"
#include "core/embedded_files.h"
#include "core/text/clock.h"
#include "core/text/codepage.h"
#include "core/text/month_key.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace vatrix;
using vatrix::testing::SessionFixture;

namespace {

struct Application {
    QString name, cnp, locality, address;
    int members;
    QString amount;
    QString status = QStringLiteral("APROBAT");
};

class TreasuryTest : public ::testing::Test {
protected:
    TreasuryTest()
    {
        f.office.uatName = QStringLiteral("Sancraiu");
        f.office.fiscalCode = QStringLiteral("4322637");
        f.office.county = QStringLiteral("ALBA");
        f.office.countyCode = QStringLiteral("1");
        f.office.localityKind = 0;
        f.office.mayor = QStringLiteral("ION PRIMARU");
        month = MonthKey(QStringLiteral("%1.%2").arg(clock::today().month(), 2, 10, QChar(u'0')).arg(clock::today().year()));
        transfer = clock::today().addDays(3);
        out = f.root.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
    }

    void add(const Application &a, int monthKey = -1)
    {
        f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, SUMAL, STATUT) "
                                          "VALUES (?,?,?,?,?,?,?,?,?)"),
                           {++key, monthKey < 0 ? month : monthKey, a.name, a.cnp, a.locality, a.address, a.members, a.amount,
                            a.status});
    }

    TreasuryOutcome run(const TreasuryChoice &choice = {})
    {
        TreasuryChoice c = choice;
        c.transferDate = transfer;
        return writeTreasuryReport(*f.session, month, c, out);
    }

    QString folder() const { return QDir(out).filePath(QStringLiteral("Termica_Trezorerie")); }
    QString tablePath() const { return QDir(folder()).filePath(treasuryTableName(f.office, transfer)); }

    SessionFixture f;
    int month = 0;
    int key = 0;
    QDate transfer;
    QString out;
};

quint16 le16(const QByteArray &b, int at) { return quint8(b[at]) | quint16(quint8(b[at + 1])) << 8; }
quint32 le32(const QByteArray &b, int at) { return le16(b, at) | quint32(le16(b, at + 2)) << 16; }

// The header of the treasury's table as its layout gives it.
void expectTreasuryHeader(const QByteArray &t, quint32 records, QDate stamp)
{
    ASSERT_GE(t.size(), 584);
    EXPECT_EQ(quint8(t[0]), 0x30);
    EXPECT_EQ(quint8(t[1]), stamp.year() % 100);
    EXPECT_EQ(quint8(t[2]), stamp.month());
    EXPECT_EQ(quint8(t[3]), stamp.day());
    EXPECT_EQ(le32(t, 4), records);
    EXPECT_EQ(le16(t, 8), 584);
    EXPECT_EQ(le16(t, 10), 117);
    EXPECT_EQ(t.mid(12, 16), QByteArray(16, '\0'));
    EXPECT_EQ(quint8(t[28]), 0);
    EXPECT_EQ(quint8(t[29]), 0x03);
    EXPECT_EQ(t.mid(30, 2), QByteArray(2, '\0'));
    struct Descriptor {
        const char *name;
        char type;
        int offset, length, decimals;
    };
    const Descriptor fields[] = {{"CODJUD", 'C', 1, 2, 0},    {"CODFISC", 'C', 3, 10, 0},  {"CNP", 'C', 13, 13, 0},
                                 {"CODAJUT", 'C', 26, 3, 0},  {"NUMEPREN", 'C', 29, 60, 0}, {"NRPERS", 'N', 89, 2, 0},
                                 {"SUMA", 'N', 91, 10, 2},    {"DTPLATCRT", 'D', 101, 8, 0}, {"DATA_PREL", 'D', 109, 8, 0}};
    for (int i = 0; i < 9; ++i) {
        const QByteArray d = t.mid(32 + 32 * i, 32);
        QByteArray name(fields[i].name);
        name += QByteArray(11 - name.size(), '\0');
        EXPECT_EQ(d.left(11), name) << i;
        EXPECT_EQ(d[11], fields[i].type) << fields[i].name;
        EXPECT_EQ(le32(d, 12), quint32(fields[i].offset)) << fields[i].name;
        EXPECT_EQ(quint8(d[16]), fields[i].length) << fields[i].name;
        EXPECT_EQ(quint8(d[17]), fields[i].decimals) << fields[i].name;
        EXPECT_EQ(d.mid(18), QByteArray(14, '\0')) << fields[i].name;
    }
    EXPECT_EQ(quint8(t[320]), 0x0D);
    EXPECT_EQ(t.mid(321, 263), QByteArray(263, '\0'));
    EXPECT_EQ(t.size(), 584 + 117 * qsizetype(records) + 1);
    EXPECT_EQ(t.back(), char(0x1A));
}

// dbfread's view of a table: the fields with their offsets and every record.
QJsonObject readDbf(const QString &path)
{
    static const char *script = R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
print(json.dumps({'version': t.header.dbversion,
                  'fields': [[f.name, f.type, f.address, f.length, f.decimal_count] for f in t.fields],
                  'records': [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()} for r in t]}))
)";
    QProcess p;
    p.start(QStringLiteral(VATRIX_SYSTEM_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "dbfread could not read " << path.toStdString() << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString rtfText(const QString &path) { return text::fromCp1250(test::readAll(path)); }

}  // namespace

TEST_F(TreasuryTest, PaymentsTableHasTheTreasuryLayoutAndEveryValueDbfreadReads)
{
    add({QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("SANCRAIU"), QStringLiteral("Str. Mare 1"), 3,
         QStringLiteral("1234.50")});
    add({QStringLiteral("ANTON MARIA"), QStringLiteral("2850202123457"), QStringLiteral("HENDORF"), QStringLiteral("Nr. 7"), 12,
         QStringLiteral("100.25")});
    add({QStringLiteral("BARBU FARA LEMNE"), QStringLiteral("1800101000001"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("0")});
    add({QStringLiteral("CRISAN RESPINS"), QStringLiteral("1800101000002"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("50"),
         QStringLiteral("RESPINS")});
    add({QStringLiteral("DOBRE ALTA LUNA"), QStringLiteral("1800101000003"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("50")},
        month - 1);
    const TreasuryOutcome outcome = run();
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.count, 2);

    // a county code of one digit: the name starts "01", the records keep "1"
    const QString name = treasuryTableName(f.office, transfer);
    EXPECT_EQ(name, QStringLiteral("014322637_") + transfer.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".dbf"));
    EXPECT_EQ(test::filesIn(folder()),
              (QStringList{name, QStringLiteral("Anexa2_Supliment_Lemne.xls"), QStringLiteral("Anexa3_Supliment_Lemne.rtf"),
                           treasurySummaryName(name)}));
    EXPECT_EQ(treasurySummaryName(name), QStringLiteral("StatTo_014322637_") + transfer.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".txt"));
    expectTreasuryHeader(test::readAll(tablePath()), 2, clock::today());

    const QJsonObject table = readDbf(tablePath());
    EXPECT_EQ(table.value(QStringLiteral("version")).toInt(), 0x30);
    EXPECT_EQ(table.value(QStringLiteral("fields")).toArray().at(6).toArray(), (QJsonArray{"SUMA", "N", 91, 10, 2}));
    const QJsonArray records = table.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 2);
    const QString day = transfer.toString(Qt::ISODate);
    const QJsonObject first{{"CODJUD", "1"},           {"CODFISC", "4322637"}, {"CNP", "2850202123457"},
                            {"CODAJUT", "074"},        {"NUMEPREN", "ANTON MARIA"}, {"NRPERS", 12},
                            {"SUMA", 100.25},          {"DTPLATCRT", day},     {"DATA_PREL", day}};
    EXPECT_EQ(records[0].toObject(), first);
    EXPECT_EQ(records[1].toObject().value("NUMEPREN").toString(), QStringLiteral("POPESCU ION"));
    EXPECT_EQ(records[1].toObject().value("SUMA").toDouble(), 1234.5);
    EXPECT_EQ(records[1].toObject().value("NRPERS").toInt(), 3);
}

TEST_F(TreasuryTest, EmbeddedModelIsTheEmptyTableOfTheLayout)
{
    const QByteArray model = resourceBytes(QStringLiteral("MODEL"), QStringLiteral("ModelTrz"));
    EXPECT_EQ(model, treasuryTableModel());
    expectTreasuryHeader(model, 0, QDate(2008, 11, 27));
}

TEST_F(TreasuryTest, SummaryLinesAndTheExactTotal)
{
    add({QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("SANCRAIU"), {}, 3, QStringLiteral("1234.50")});
    add({QStringLiteral("ANTON MARIA"), QStringLiteral("2850202123457"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("100.25")});
    ASSERT_TRUE(run().ok());
    const QString rule(70, u'_');
    const QString law = QStringLiteral("074 - Supliment combustibili solizi/petrolieri - Legea nr.226/2021, art. 25 alin.(1) lit.d) ");
    const QStringList expected{
        QStringLiteral(" 1 4322637    COMUNA SANCRAIU"),
        QStringLiteral(" Data Trezor:  ") + transfer.toString(QStringLiteral("dd-MM-yyyy")),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral("   Cod      Nr      Suma totala"),
        QStringLiteral(" Ajutor  titulari    / ajutor          Denumire ajutor"),
        rule,
        QStringLiteral(" 074           2        1334.75   -") + law,
        rule,
        QStringLiteral(" Total:        2        1334.75"),
    };
    const QByteArray text = test::readAll(QDir(folder()).filePath(treasurySummaryName(treasuryTableName(f.office, transfer))));
    EXPECT_EQ(text, text::toCp1250(expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));

    // annex 3 counts whole lei, each amount rounded: 1235 + 100
    const QString annex3 = rtfText(QDir(folder()).filePath(QStringLiteral("Anexa3_Supliment_Lemne.rtf")));
    EXPECT_EQ(vatrix::testing::strictRtfError(test::readAll(QDir(folder()).filePath(QStringLiteral("Anexa3_Supliment_Lemne.rtf")))), QString());
    EXPECT_TRUE(annex3.contains(QStringLiteral("\\cell 2\\cell 1335\\cell")));
    EXPECT_TRUE(annex3.contains(QStringLiteral("Judetul: 1 - ALBA")));
    EXPECT_TRUE(annex3.contains(QStringLiteral("SUPLIMENT COMBUSTIBILI SOLIZI/PETROLIERI - LEGEA")));
    EXPECT_FALSE(annex3.contains(QStringLiteral("[")));
}

TEST_F(TreasuryTest, MonthWithoutPaymentsGivesAnEmptyTableAndZeros)
{
    add({QStringLiteral("BARBU FARA LEMNE"), QStringLiteral("1800101000001"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("0")});
    const TreasuryOutcome outcome = run();
    ASSERT_TRUE(outcome.ok()) << outcome.error.toStdString();
    expectTreasuryHeader(test::readAll(tablePath()), 0, clock::today());
    EXPECT_TRUE(readDbf(tablePath()).value(QStringLiteral("records")).toArray().isEmpty());

    const QJsonObject info = documents::test::inspect(QStringLiteral("read_xls.py"),
                                                      QDir(folder()).filePath(QStringLiteral("Anexa2_Supliment_Lemne.xls")));
    const QJsonObject sheet = documents::test::sheetOf(info, 0);
    for (int c = 1; c <= 6; ++c)
        EXPECT_TRUE(documents::test::isBlank(sheet, 9, c)) << c;
    // "[NrPers]" takes the count as a number
    EXPECT_EQ(documents::test::cellOf(sheet, 11, 2).at(0).toInt(), 2);
    EXPECT_EQ(documents::test::cellOf(sheet, 11, 2).at(1).toDouble(), 0.0);

    const QString annex3 = rtfText(QDir(folder()).filePath(QStringLiteral("Anexa3_Supliment_Lemne.rtf")));
    EXPECT_TRUE(annex3.contains(QStringLiteral("TOTAL\\cell 0\\cell 0\\b0"))) << annex3.toStdString();
    const QByteArray summary = test::readAll(QDir(folder()).filePath(treasurySummaryName(treasuryTableName(f.office, transfer))));
    EXPECT_TRUE(summary.contains(" Total:        0           0.00\r\n"));
}

TEST_F(TreasuryTest, AnnexTwoListsTheTableWithItsHeading)
{
    add({QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("SANCRAIU"), {}, 3, QStringLiteral("1234.50")});
    add({QStringLiteral("ANTON MARIA"), QStringLiteral("2850202123457"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("100.25")});
    ASSERT_TRUE(run().ok());
    const QJsonObject info = documents::test::inspect(QStringLiteral("read_xls.py"),
                                                      QDir(folder()).filePath(QStringLiteral("Anexa2_Supliment_Lemne.xls")));
    const QJsonObject sheet = documents::test::sheetOf(info, 0);
    auto value = [&](int r, int c) { return documents::test::cellOf(sheet, r, c).at(1).toVariant(); };
    EXPECT_EQ(value(1, 1).toString(), QStringLiteral("JUDETUL: 1  JUDETUL ALBA"));
    EXPECT_EQ(value(2, 3).toString(), QStringLiteral("4322637  U.A.T.  SANCRAIU"));
    EXPECT_EQ(value(3, 1).toString(), QStringLiteral("SITUATIA 074 - Supliment combustibili solizi/petrolieri - Legea nr.226/2021, art. 25 alin.(1) lit.d) "));
    EXPECT_EQ(value(5, 1).toString(), transfer.toString(QStringLiteral("'in ziua 'dd' luna 'MM' anul 'yyyy")));
    EXPECT_EQ(value(9, 1).toDouble(), 1);
    EXPECT_EQ(value(9, 2).toString(), QStringLiteral("ANTON MARIA"));
    EXPECT_EQ(value(9, 3).toDouble(), 2);
    EXPECT_EQ(value(9, 4).toString(), QStringLiteral("2850202123457"));
    EXPECT_EQ(value(9, 5).toDouble(), 100.25);
    EXPECT_TRUE(documents::test::isBlank(sheet, 9, 6));
    EXPECT_EQ(value(10, 1).toDouble(), 2);
    EXPECT_EQ(value(10, 2).toString(), QStringLiteral("POPESCU ION"));
    EXPECT_EQ(value(10, 5).toDouble(), 1234.5);
    EXPECT_EQ(documents::test::formulaOf(sheet, 11, 5), QStringLiteral("SUM(E8:E10)"));
    EXPECT_EQ(value(12, 2).toDouble(), 2);
    EXPECT_EQ(value(15, 2).toString(), QStringLiteral("ION PRIMARU"));
}

TEST_F(TreasuryTest, LocalityAndLettersChooseThePayments)
{
    add({QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("SANCRAIU"), QStringLiteral("Str. Mare 1"), 3,
         QStringLiteral("10")});
    // the address names the locality, but the locality is another one
    add({QStringLiteral("ANTON MARIA"), QStringLiteral("2850202123457"), QStringLiteral("HENDORF"), QStringLiteral("SANCRAIU 7"), 2,
         QStringLiteral("20")});
    add({QStringLiteral("ZAHARIA DAN"), QStringLiteral("1800101000009"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("30")});
    add({QStringLiteral("ŞERBAN ANA"), QStringLiteral("2800101000009"), QStringLiteral("SANCRAIU"), {}, 2, QStringLiteral("40")});
    struct Case {
        QString locality;
        QChar first, last;
        QStringList names;
    } cases[] = {
        {QStringLiteral("SANCRAIU"), u'A', u'Z', {QStringLiteral("POPESCU ION"), QStringLiteral("ŞERBAN ANA"), QStringLiteral("ZAHARIA DAN")}},
        {QStringLiteral("HENDORF"), u'A', u'Z', {QStringLiteral("ANTON MARIA")}},
        {{}, u'A', u'S', {QStringLiteral("ANTON MARIA"), QStringLiteral("POPESCU ION")}},
        {{}, QChar(0x015E), u'Z', {QStringLiteral("ŞERBAN ANA"), QStringLiteral("ZAHARIA DAN")}},
        {QStringLiteral("SANCRAIU\" OR \"1\"=\"1"), u'A', u'Z', {}},
    };
    for (const Case &c : cases) {
        TreasuryChoice choice;
        choice.locality = c.locality;
        choice.firstLetter = c.first;
        choice.lastLetter = c.last;
        QStringList names;
        for (const TreasuryPayment &p : treasuryPayments(f.store->db(), month, choice))
            names << p.name;
        EXPECT_EQ(names, c.names) << c.locality.toStdString() << " " << QString(c.first).toStdString();
    }
}

TEST_F(TreasuryTest, NewSetReplacesTheOldFolderWhole)
{
    add({QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("SANCRAIU"), {}, 3, QStringLiteral("10")});
    ASSERT_TRUE(run().ok());
    const QString oldTable = treasuryTableName(f.office, transfer);
    transfer = transfer.addDays(1);
    ASSERT_TRUE(run().ok());
    const QStringList files = test::filesIn(folder());
    EXPECT_EQ(files.size(), 4);
    EXPECT_FALSE(files.contains(oldTable));
    EXPECT_TRUE(files.contains(treasuryTableName(f.office, transfer)));
}

TEST_F(TreasuryTest, FullDiskLeavesThePreviousFolderWhole)
{
    test::SmallDisk disk(384);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    out = disk.path();
    add({QStringLiteral("POPESCU ION"), QStringLiteral("1800101123456"), QStringLiteral("SANCRAIU"), {}, 3, QStringLiteral("10")});
    ASSERT_TRUE(run().ok());
    QMap<QString, QByteArray> before;
    for (const QString &name : test::filesIn(folder()))
        before.insert(name, test::readAll(QDir(folder()).filePath(name)));
    // enough payments that the new table and annex no longer fit
    f.store->db().transaction([&] {
        for (int i = 0; i < 2500; ++i)
            add({QStringLiteral("NUME %1").arg(i), QStringLiteral("18001010%1").arg(i, 5, 10, QChar(u'0')), QStringLiteral("SANCRAIU"), {},
                 2, QStringLiteral("12.5")});
    });
    const TreasuryOutcome failed = run();
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error.isEmpty());
    QMap<QString, QByteArray> after;
    for (const QString &name : test::filesIn(folder()))
        after.insert(name, test::readAll(QDir(folder()).filePath(name)));
    EXPECT_EQ(after, before);
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 4);
}
