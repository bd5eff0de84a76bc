// vatrix-cli ajpis: the whole report into FOLDER/TERMICA_AJPIS, the folder kept without
// --replace, a bad interval refused before anything is opened.

#include "cli_test_support.h"
#include "core/embedded_files.h"

using namespace vatrix;
using namespace vatrix::cli::testing;

TEST(CliAjpis, WritesTheWholeReportAndKeepsAnEarlierOneWithoutReplace)
{
    DataFolder folder;
    folder.settings->WriteSetting("SETARI", "JUDET", "ALBA");
    folder.settings->WriteSetting("SETARI", "SIRUES", "4562321");
    WriteMissingFiles(folder.root.path(), folder.data);
    folder.addApplication("11.2026", 1, "ANA", 2, "300");
    folder.addApplication("11.2026", 2, "BOGDAN", 1, "150");
    folder.close();
    const QString out = folder.root.filePath("iesire");
    const QStringList interval{"--from", "11.2026", "--to", "03.2027"};

    const CliRun first = runCli(QStringList{"ajpis", out} + interval + folder.dataArgs());
    ASSERT_EQ(first.exit, 0) << first.err.toStdString();
    const QString report = QDir(out).filePath("TERMICA_AJPIS");
    for (const char *name : {"Anexa1_21.xls", "Anexa22.xls", "Anexa14.xls", "Anexa15.xls", "Anexa16.xls", "Anexa17.xls"}) {
        EXPECT_TRUE(QFile::exists(QDir(report).filePath(name))) << name;
        EXPECT_TRUE(first.out.contains(QString::fromLatin1(name))) << first.out.toStdString();
    }
    const auto before = snapshot(report);

    const CliRun again = runCli(QStringList{"ajpis", out} + interval + folder.dataArgs());
    EXPECT_EQ(again.exit, 1);
    EXPECT_TRUE(again.err.contains("--replace")) << again.err.toStdString();
    EXPECT_EQ(snapshot(report), before);
    const CliRun replaced = runCli(QStringList{"ajpis", out, "--replace"} + interval + folder.dataArgs());
    EXPECT_EQ(replaced.exit, 0) << replaced.err.toStdString();

    const CliRun backwards = runCli(QStringList{"ajpis", out, "--from", "03.2027", "--to", "11.2026"} + folder.dataArgs());
    EXPECT_EQ(backwards.exit, 2) << backwards.err.toStdString();
    EXPECT_TRUE(backwards.err.contains("Perioada incorecta")) << backwards.err.toStdString();
}
