// list, recalc, check and payments as real processes on data folders made by the store.

#include "applications/aid_computation.h"
#include "cli_test_support.h"
#include "core/dbf/rollback_journal.h"
#include "core/office_settings.h"
#include "documents/documents_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

// Compares what the data commands print or write with applications whose order, income and month
// are known. SetUp leaves the folder open, and the tests that take snapshots or change table files
// close it themselves before the tool runs. The list tests parse the output, and the recalculation
// test opens the tables again with a store of its own to compute the expected amounts. The check
// test builds a new folder for each fault instead of damaging the shared one.
class CliData : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Insertion, number and name order all differ: 7, 3, 12 as entered, 3, 7, 12 by number and
        // 12, 7, 3 by name. A list in the wrong order cannot pass by chance.
        folder.addApplication(QStringLiteral("11.2026"), 7, QStringLiteral("POPESCU ION"), 3, QStringLiteral("1500"));
        folder.addApplication(QStringLiteral("11.2026"), 3, QStringLiteral("ZAMFIR DAN"), 2, QStringLiteral("900.5"));
        folder.addApplication(QStringLiteral("11.2026"), 12, QStringLiteral("ANGHEL MARIA"), 1, QStringLiteral("400"));
        folder.addApplication(QStringLiteral("10.2026"), 1, QStringLiteral("BARBU ANA"), 1);
    }
    CliRun cli(QStringList arguments) { return runCli(arguments + folder.dataArgs()); }

    DataFolder folder;
};

QStringList namesInCsv(const QString &csv)
{
    // Title, blank line, column titles, then one line per application until the blank line.
    QStringList names;
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    // The size test ends the loop when the closing blank line is missing. value(4) gives an empty
    // name for a short line instead of failing. A plain split is enough because the seeded fields
    // before the name hold no semicolon.
    for (qsizetype i = 3; i < lines.size() && !lines[i].isEmpty(); ++i)
        names << lines[i].split(u';').value(4);
    return names;
}

TEST_F(CliData, ListsTheWorkMonthAsTheGridExportsCsvInNameOrder)
{
    const CliRun run = cli({QStringLiteral("lista-cereri")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("Lista cererilor - U.A.T. ALBESTI - luna 11.2026"));
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("Cererea / Nr.;Cererea / Data;Incepand cu luna;Nr. luni;"
                                                         "Solicitant / Nume si prenume")))
        << lines.value(2).toStdString();
    EXPECT_EQ(namesInCsv(run.out), (QStringList{QStringLiteral("ANGHEL MARIA"), QStringLiteral("POPESCU ION"),
                                               QStringLiteral("ZAMFIR DAN")}));
    EXPECT_TRUE(lines.value(3).startsWith(QStringLiteral("12;03.11.2026;11.2026;5;ANGHEL MARIA;"))) << lines.value(3).toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("\r\n")));

    const CliRun byNumber = cli({QStringLiteral("lista-cereri"), QStringLiteral("--order"), QStringLiteral("nr_cere")});
    ASSERT_EQ(byNumber.exit, 0) << byNumber.err.toStdString();
    EXPECT_EQ(namesInCsv(byNumber.out), (QStringList{QStringLiteral("ZAMFIR DAN"), QStringLiteral("POPESCU ION"),
                                                    QStringLiteral("ANGHEL MARIA")}));

    const CliRun october = cli({QStringLiteral("lista-cereri"), QStringLiteral("--month"), QStringLiteral("10.2026")});
    EXPECT_EQ(namesInCsv(october.out), QStringList{QStringLiteral("BARBU ANA")});
    const CliRun empty = cli({QStringLiteral("lista-cereri"), QStringLiteral("--month"), QStringLiteral("01.2027")});
    EXPECT_EQ(empty.exit, 0);
    EXPECT_TRUE(namesInCsv(empty.out).isEmpty());
}

TEST_F(CliData, ListsAsJsonWithExactAmounts)
{
    const CliRun run = cli({QStringLiteral("lista-cereri"), QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << run.out.toStdString();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("SUBSEMN")).toString(), QStringLiteral("ANGHEL MARIA"));
    const QJsonObject zamfir = rows[2].toObject();
    EXPECT_EQ(zamfir.value(QStringLiteral("NR_CERE")).toInt(), 3);
    EXPECT_EQ(zamfir.value(QStringLiteral("DATACERE")).toString(), QStringLiteral("03.11.2026"));
    EXPECT_TRUE(zamfir.value(QStringLiteral("DATADISP")).isNull());
    EXPECT_TRUE(run.out.contains(QStringLiteral("\"TVENIT\": 900.50"))) << "money as written in the table, no binary fraction";
    EXPECT_TRUE(zamfir.value(QStringLiteral("NRCRT")).toInteger() > 0);
}

TEST_F(CliData, ListWritesTheExportFileOnlyOverItsOwnConsent)
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("lista.csv"));
    CliRun run = cli({QStringLiteral("lista-cereri"), QStringLiteral("--output"), file});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QByteArray bytes = readFile(file);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Lista cererilor")) << "with the BOM the office suite needs";
    EXPECT_EQ(namesInCsv(QString::fromUtf8(bytes.mid(3))).size(), 3);

    run = cli({QStringLiteral("lista-cereri"), QStringLiteral("--output"), file, QStringLiteral("--format"), QStringLiteral("json")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--replace")));
    EXPECT_EQ(readFile(file), bytes);
}

TEST_F(CliData, RecalculatesOnlyTheChosenMonthAsTheEditorComputesAndLogsIt)
{
    folder.settings->WriteSetting(QStringLiteral("SETARI"), QStringLiteral("Lim1"), QStringLiteral("600"));
    folder.close();
    const QMap<QString, QByteArray> before = snapshot(folder.data);
    CliRun run = cli({QStringLiteral("recalculare"), QStringLiteral("--month"), QStringLiteral("10.2026"), QStringLiteral("-q")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("10.2026\t1 cereri\t1 modificate\n"));

    run = cli({QStringLiteral("recalculare")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("11.2026\t3 cereri\t3 modificate\nRecalcularea s-a incheiat cu succes!\n"));
    EXPECT_NE(snapshot(folder.data).value(QStringLiteral("Cereri.dbf")), before.value(QStringLiteral("Cereri.dbf")));

    Settings settings(folder.data, folder.root.path(), QString());
    OfficeSettings office = OfficeSettings::defaults();
    office.load(settings);
    Store store(folder.data, settings);
    store.attachTables();
    dbf::Query q(store.db(), QStringLiteral("SELECT NR_MEMBRI, TVENIT, STATUT, TARIF, NRCAM, NR_LUNI, CUANTUM, VALMAX, TOTAL "
                                            "FROM Cereri WHERE LUNACRT=? ORDER BY NRCRT"),
                 {MonthKey(QStringLiteral("11.2026"))});
    int rows = 0;
    while (q.next()) {
        ++rows;
        const AidAmounts aid = ComputeAid(office, int(q.integer(0)), q.currency(1), q.text(2) == QStringLiteral("APROBAT"), true,
                                          q.currency(3), int(q.integer(4)), int(q.integer(5)));
        EXPECT_EQ(q.currency(6), aid.percentage) << rows;
        EXPECT_EQ(q.currency(7), aid.monthlyMaximum) << rows;
        EXPECT_EQ(q.currency(8), aid.total) << rows;
    }
    EXPECT_EQ(rows, 3);
    dbf::Query log(store.db(), QStringLiteral("SELECT ACTIUNE, UTILIZATOR FROM Log ORDER BY IDLOG"));
    QStringList lines;
    while (log.next()) {
        lines << log.text(0);
        EXPECT_TRUE(log.text(1).startsWith(QStringLiteral("cli - "))) << log.text(1).toStdString();
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Recalculare cereri."), QStringLiteral("Recalculare cereri.")}));
}

TEST(CliRecalculation, WithoutAWorkMonthItRefusesAndChangesNothing)
{
    DataFolder folder{QString()};
    folder.addApplication(QStringLiteral("11.2026"), 1, QStringLiteral("POPESCU ION"));
    folder.close();
    const QMap<QString, QByteArray> before = snapshot(folder.data);
    const CliRun run = runCli(QStringList{QStringLiteral("recalculare")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Alegeti mai intai o luna de la butonul Perioada!"))) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.data), before);
}

TEST_F(CliData, ANumberOfTheMonthThatDoesNotReadStopsTheRecalculationNamingIt)
{
    // Read as blank, a household's member count of garbage would be rejected with its amounts
    // blanked; a bad value in another month does not stop this month's recalculation.
    folder.close();
    const QString cereri = folder.data + QStringLiteral("/Cereri.dbf");
    for (const auto &[field, garbage] : {std::pair{"NR_MEMBRI", QByteArray("#\x01!")}, std::pair{"TARIF", QByteArray("12AB")}}) {
        for (int record = 0; record < 4; ++record) {
            const QByteArray original = readFile(cereri);
            plantFieldBytes(cereri, record, QString::fromLatin1(field), garbage);
            const QMap<QString, QByteArray> before = snapshot(folder.data);
            const CliRun run = cli({QStringLiteral("recalculare"), QStringLiteral("--month"), QStringLiteral("11.2026")});
            if (record == 3) {  // the last record is October's: November recalculates
                EXPECT_EQ(run.exit, 0) << run.err.toStdString();
            } else {
                EXPECT_EQ(run.exit, 1) << field << " " << record;
                EXPECT_TRUE(run.err.contains(QStringLiteral("%1 are").arg(QString::fromLatin1(field)))) << run.err.toStdString();
                EXPECT_EQ(snapshot(folder.data), before) << field << " " << record;
            }
            QFile restore(cereri);
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
            restore.write(original);
        }
    }
}

TEST_F(CliData, CheckPassesASoundFolderAndFindsEachPlantedFault)
{
    folder.close();
    CliRun run = cli({QStringLiteral("verificare-date")});
    EXPECT_EQ(run.exit, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("PROBLEMA")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("Cereri.dbf: 4 inregistrari, antetul se potriveste cu fisierul")));

    struct Plant {
        const char *what;
        std::function<void(DataFolder &)> plant;
        const char *finding;
    };
    const QList<Plant> plants{
        {"orphan member",
         [](DataFolder &f) { f.addMember(999, QStringLiteral("RAMAS SINGUR")); },
         "Oameni: 1 membri fara cerere (NROM 8)"},
        {"duplicate key",
         [](DataFolder &f) {
             f.store->db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, SUBSEMN) VALUES (2, ?, 'DUBLURA')"),
                                {MonthKey(QStringLiteral("11.2026"))});
             f.addMember(2, QStringLiteral("DUBLURA"));
         },
         "Cereri.NRCRT: 1 chei folosite de mai multe ori (2)"},
        {"counter below the keys",
         [](DataFolder &f) { f.store->SetKey(QStringLiteral("NROM"), 3); },
         "Vatrix.set [INDEX] NROM=3 nu este peste cea mai mare cheie folosita (7)"},
        {"header count above the file",
         [](DataFolder &f) {
             f.close();
             QFile table(f.data + QStringLiteral("/Oameni.dbf"));
             ASSERT_TRUE(table.open(QIODevice::ReadWrite));
             table.seek(4);
             const char count[4] = {9, 0, 0, 0};  // 7 records in the file
             table.write(count, 4);
         },
         "Oameni.dbf: antetul declara 9 inregistrari, dar fisierul are loc pentru 7"},
        {"a change cut short that cannot be put back",
         [](DataFolder &f) {
             f.close();
             // The journal of a Cereri bigger than the file is now: not the table it was made for.
             const QString cereri = f.data + QStringLiteral("/Cereri.dbf");
             const QByteArray table = readFile(cereri);
             QFile journal(dbf::detail::Journal::pathIn(f.data));
             ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
             journal.write(dbf::detail::encodeJournal({{QStringLiteral("Cereri.dbf"), table.size() + 1000, {{0, table.left(32)}}}}));
         },
         "Vatrix.jnl: tabelele sunt in mijlocul unei modificari care nu a putut fi anulata"},
        {"records the header does not count",
         [](DataFolder &f) {
             f.close();
             QFile table(f.data + QStringLiteral("/Cereri.dbf"));
             ASSERT_TRUE(table.open(QIODevice::ReadWrite));
             table.seek(4);
             const char count[4] = {2, 0, 0, 0};  // 4 records in the file
             table.write(count, 4);
         },
         "Cereri.dbf: antetul declara 2 inregistrari, dar fisierul are"},
    };
    for (const Plant &p : plants) {
        DataFolder planted;
        planted.addApplication(QStringLiteral("11.2026"), 1, QStringLiteral("POPESCU ION"), 3);
        planted.addApplication(QStringLiteral("11.2026"), 2, QStringLiteral("ANGHEL MARIA"), 2);
        planted.addApplication(QStringLiteral("11.2026"), 3, QStringLiteral("ZAMFIR DAN"), 2);
        p.plant(planted);
        planted.close();
        const QMap<QString, QByteArray> before = snapshot(planted.data);
        run = runCli(QStringList{QStringLiteral("verificare-date")} + planted.dataArgs());
        EXPECT_EQ(run.exit, 1) << p.what;
        EXPECT_TRUE(run.out.contains(QStringLiteral("PROBLEMA\t") + QString::fromUtf8(p.finding)))
            << p.what << "\n" << run.out.toStdString();
        EXPECT_EQ(run.out.count(QStringLiteral("PROBLEMA")), 1) << p.what << "\n" << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Am gasit 1 probleme"))) << p.what << run.err.toStdString();
        EXPECT_EQ(snapshot(planted.data), before) << p.what << ": the check changes nothing";
    }
}

TEST(CliCheck, AnApplicationWithoutMembersIsAWarningNotAFault)
{
    DataFolder folder;
    folder.addApplication(QStringLiteral("11.2026"), 1, QStringLiteral("POPESCU ION"), 3);
    const qint64 november = folder.addApplication(QStringLiteral("11.2026"), 20, QStringLiteral("FARA MEMBRI"), 0);
    const qint64 october = folder.addApplication(QStringLiteral("10.2026"), 8, QStringLiteral("SINGUR"), 0);
    folder.close();
    const QMap<QString, QByteArray> before = snapshot(folder.data);
    CliRun run = runCli(QStringList{QStringLiteral("verificare-date")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("PROBLEMA"))) << run.out.toStdString();
    // each one by its number, key and month, in month order, on stdout where a script reads it
    const QString first = QStringLiteral("ATENTIE\tCereri: cererea nr. 8 (NRCRT %1) din luna 10.2026 nu are membri").arg(october);
    const QString second = QStringLiteral("ATENTIE\tCereri: cererea nr. 20 (NRCRT %1) din luna 11.2026 nu are membri").arg(november);
    EXPECT_TRUE(run.out.contains(first + u'\n' + second + u'\n')) << run.out.toStdString();
    EXPECT_EQ(run.out.count(QStringLiteral("ATENTIE")), 2) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Baza de date este in regula (2 atentionari)."))) << run.out.toStdString();
    // --quiet keeps the warnings
    run = runCli(QStringList{QStringLiteral("verificare-date"), QStringLiteral("--quiet")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(run.out, first + u'\n' + second + u'\n');
    EXPECT_EQ(snapshot(folder.data), before) << "the check changes nothing";

    // with a real fault beside it the check fails for the fault alone
    folder.reopen();
    folder.addMember(999, QStringLiteral("RAMAS SINGUR"));
    folder.close();
    run = runCli(QStringList{QStringLiteral("verificare-date")} + folder.dataArgs());
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out.count(QStringLiteral("ATENTIE")), 2) << run.out.toStdString();
    EXPECT_EQ(run.out.count(QStringLiteral("PROBLEMA")), 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Am gasit 1 probleme"))) << run.err.toStdString();
}

TEST_F(CliData, PaymentStatementIntoTheGivenWorkbook)
{
    documents::test::writeStatTemplate(folder.data + QStringLiteral("/Stat.xls"));
    folder.store->db().exec(QStringLiteral("UPDATE Cereri SET LOCALIT='BARSANA' WHERE SUBSEMN='ZAMFIR DAN'"));
    folder.close();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("plati.xls"));
    CliRun run = cli({QStringLiteral("situatie-plati"), target, QStringLiteral("--locality"), QStringLiteral("ALBESTI"),
                      QStringLiteral("--period"), QStringLiteral("noiembrie 2026")});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, target + u'\n');
    const QJsonObject book = documents::test::inspect(QStringLiteral("read_xls.py"), target);
    const QString first = QString::fromUtf8(QJsonDocument(documents::test::sheetOf(book, 0)).toJson());
    EXPECT_TRUE(first.contains(QStringLiteral("POPESCU ION"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("ANGHEL MARIA")));
    EXPECT_FALSE(first.contains(QStringLiteral("ZAMFIR DAN"))) << "another locality";
    EXPECT_FALSE(first.contains(QStringLiteral("BARBU ANA"))) << "another month";
    EXPECT_TRUE(first.contains(QStringLiteral("noiembrie 2026")));

    run = cli({QStringLiteral("situatie-plati"), target});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--replace")));
    run = cli({QStringLiteral("situatie-plati"), target, QStringLiteral("--replace"), QStringLiteral("--locality"), QStringLiteral("NICAIERI")});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Localitatea NICAIERI nu are cereri in luna 11.2026!"))) << run.err.toStdString();

    QFile::remove(folder.data + QStringLiteral("/Stat.xls"));
    const QString other = out.filePath(QStringLiteral("fara.xls"));
    run = cli({QStringLiteral("situatie-plati"), other});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Stat.xls"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(other));
}

}  // namespace
