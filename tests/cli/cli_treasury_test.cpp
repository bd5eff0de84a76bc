// vatrix-cli trezorerie and eon: the folders they write, the refusal to replace one without
// --replace, the transfer date kept, a locality without a postal code refused by name.

#include "cli_test_support.h"
#include "core/text/clock.h"

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

void identity(DataFolder &folder)
{
    folder.settings->WriteSetting("SETARI", "SIRUES", "4322637");
    folder.settings->WriteSetting("SETARI", "JUDET", "ALBA");
    folder.settings->WriteSetting("SETARI", "CODJUD", "1");
}

}  // namespace

TEST(CliTreasury, WritesTheFourFilesAndReplacesThemOnlyWhenAsked)
{
    DataFolder folder;
    identity(folder);
    folder.addApplication("11.2026", 1, "ANA POP", 2);
    folder.addApplication("11.2026", 2, "BOGDAN RUS", 1);
    folder.store->db().exec("UPDATE Cereri SET SUMAL=? WHERE NR_CERE=1", {QStringLiteral("250.50")});
    folder.close();
    const QString out = folder.root.filePath("iesire");
    const QDate date = clock::today().addDays(2);
    const QString dateText = date.toString("dd.MM.yyyy");
    const QStringList args = QStringList{"trezorerie", out, "--date", dateText} + folder.dataArgs();

    const CliRun first = runCli(args);
    ASSERT_EQ(first.exit, 0) << first.err.toStdString();
    const QString target = out + "/Termica_Trezorerie";
    const QString table = "014322637_" + date.toString("dd-MM-yyyy") + ".dbf";
    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{table, "Anexa2_Supliment_Lemne.xls", "Anexa3_Supliment_Lemne.rtf",
                           "StatTo_014322637_" + date.toString("dd-MM-yyyy") + ".txt"}));
    EXPECT_TRUE(first.out.contains(table)) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("1 beneficiari, total 250.50 lei")) << first.out.toStdString();
    folder.reopen();
    EXPECT_EQ(folder.settings->ReadSetting("CONST", "DATAV"), dateText);
    folder.close();

    const QMap<QString, QByteArray> before = snapshot(target);
    const CliRun refused = runCli(args);
    EXPECT_EQ(refused.exit, 1);
    EXPECT_EQ(snapshot(target), before);
    const CliRun replaced = runCli(args + QStringList{"--replace"});
    EXPECT_EQ(replaced.exit, 0) << replaced.err.toStdString();

    const CliRun badDate = runCli(QStringList{"trezorerie", out, "--date", "31.02.2026"} + folder.dataArgs());
    EXPECT_EQ(badDate.exit, 2) << badDate.err.toStdString();
}

TEST(CliEon, RefusesALocalityWithoutPostalCodeThenWritesBothWorkbooks)
{
    DataFolder folder;
    identity(folder);
    folder.addApplication("11.2026", 1, "ANA POP", 2);
    folder.store->db().exec("UPDATE Cereri SET FURNG=?, SUMAG=?", {QStringLiteral("EON"), QStringLiteral("60")});
    folder.close();
    const QString out = folder.root.filePath("iesire");
    const QStringList args = QStringList{"eon", out, "--furnizor", "EON"} + folder.dataArgs();
    const CliRun refused = runCli(args);
    EXPECT_EQ(refused.exit, 1);
    EXPECT_TRUE(refused.err.contains("\"ALBESTI\"")) << refused.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "/EON_TERMICA_RAPORT"));

    folder.settings->WriteSetting("CODURIP", "ALBESTI", "517010");
    const CliRun done = runCli(args);
    ASSERT_EQ(done.exit, 0) << done.err.toStdString();
    EXPECT_EQ(QDir(out + "/EON_TERMICA_RAPORT").entryList(QDir::Files, QDir::Name),
              (QStringList{"Suplimente_Electrica.xlsx", "Suplimente_Gaz.xlsx"}));
    EXPECT_TRUE(done.out.contains("1 randuri de gaz, 0 randuri de electrica")) << done.out.toStdString();
    EXPECT_TRUE(done.out.contains("\"EON\"")) << done.out.toStdString();
    EXPECT_EQ(runCli(QStringList{"eon", out} + folder.dataArgs()).exit, 2);
}
