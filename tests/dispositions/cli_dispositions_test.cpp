// The dispositions' subcommands of vatrix-cli, run as real processes on a data folder.

#include "cli/cli_test_support.h"
#include "dispositions_test_support.h"

#include <gtest/gtest.h>

using namespace vatrix;
using namespace vatrix::testing;
using vatrix::cli::testing::CliRun;
using vatrix::cli::testing::readFile;
using vatrix::cli::testing::runCli;

namespace {

// Each test fills the fixture's data folder and then starts the program on it, checking exit code,
// output and written files. The folder named by out is not created here, so its existence later
// shows whether a command wrote anything.
struct DispositionCommands : DispositionsFixture, ::testing::Test {
    QString out = root.filePath("iesire");

    void SetUp() override
    {
        if (!haveUnrtf())
            GTEST_SKIP() << "unrtf is not installed";
        // The program runs in a process of its own and sees only what is stored in the data
        // folder, so the office's details have to be saved there first.
        office.save(*settings);
        add({.key = 1, .name = "ANA UNU", .number = "1"});
        // Number 10 is added before number 2, so neither the order of the keys nor a comparison as
        // text, where "10" precedes "2", gives the order expected below.
        add({.key = 2, .name = "CARMEN ZECE", .number = "10"});
        add({.key = 3, .name = "BOGDAN DOI", .number = "2", .gas = "45.5"});
        add({.key = 4, .name = "HORIA RESPINS", .number = "3", .status = "RESPINS", .reason = "Lipsa acte"});
    }
    CliRun cli(QStringList arguments)
    {
        arguments << "--data" << data << "--quiet";
        return runCli(arguments);
    }
};

TEST_F(DispositionCommands, SeparateDispositionsGoToTheFolderAndNeverOverAFile)
{
    CliRun run = cli({"disp-stabilire", out, "--from", "1", "--to", "10", "--start", "01.12.2026"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QString target = QDir(out).filePath("Stabilire_1-10.rtf");
    EXPECT_EQ(run.out.trimmed(), QDir::toNativeSeparators(target));
    const QString text = rtfText(target);
    EXPECT_LT(text.indexOf("ANA UNU"), text.indexOf("BOGDAN DOI"));
    EXPECT_LT(text.indexOf("BOGDAN DOI"), text.indexOf("CARMEN ZECE"));
    EXPECT_TRUE(text.contains("data de 01.12.2026"));
    EXPECT_FALSE(text.contains("HORIA RESPINS"));

    // The whole content is kept, because a run without --replace must not only fail with 1 but
    // leave every byte of the existing file alone.
    const QByteArray before = readFile(target);
    run = cli({"disp-stabilire", out, "--from", "1", "--to", "10"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(readFile(target), before);
    run = cli({"disp-stabilire", out, "--from", "1", "--to", "1", "--replace"});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_FALSE(rtfText(QDir(out).filePath("Stabilire_1-1.rtf")).contains("CARMEN ZECE"));

    run = cli({"disp-respingere", out, "--from", "3", "--to", "3"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(rtfText(QDir(out).filePath("Respingere_3-3.rtf")).contains("Motivul respingerii: Lipsa acte."));
}

TEST_F(DispositionCommands, RefusalsAndMistakes)
{
    // Without a range the command uses 1 - 1, as the message shows. No modification was added, so
    // it ends with 1 and does not even create the output folder.
    CliRun run = cli({"disp-modificare", out});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("Nu exista nici un numar de dipozitie in intervalul 1 - 1 !")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    // Exit code 2 stands for wrong arguments, here a range from 5 down to 2 and below a missing
    // --number; 1 stands for a proper request that finds nothing to print.
    run = cli({"disp-stabilire", out, "--from", "5", "--to", "2"});
    EXPECT_EQ(run.exit, 2);
    EXPECT_TRUE(run.err.contains("Intervalul ales este incorect!")) << run.err.toStdString();
    run = cli({"disp-unica", out});
    EXPECT_EQ(run.exit, 2);
    run = cli({"disp-unica", out, "--number", "44"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("Nu exista Dipozitia Aprobata cu nr.44 !")) << run.err.toStdString();
}

TEST_F(DispositionCommands, UniqueDispositionTakesTheTextsTheWindowKept)
{
    // Both applications carry number 7, so one disposition covers them, in rows 5 and 6 of sheet
    // 1.
    add({.key = 5, .name = "DANA SAPTE", .number = "7"});
    add({.key = 6, .name = "EMIL SAPTE", .number = "7", .wood = "20.99"});
    // The period has no option on the command line below; it reaches the document from the stored
    // settings, while court and start date come from the arguments.
    settings->WriteSetting("DISPCUM", "PERIOADA", "noiembrie 2026 - martie 2027");
    CliRun run = cli({"disp-unica", out, "--number", "7", "--court", "ARGES", "--start", "01.12.2026"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QString target = QDir(out).filePath("DispozitieUnica7.xls");
    EXPECT_EQ(run.out.trimmed(), QDir::toNativeSeparators(target));
    const QJsonObject book = readXls(target);
    const QString text = sheetText(sheetOf(book, 0));
    EXPECT_TRUE(text.contains("pentru perioada noiembrie 2026 - martie 2027")) << text.toStdString();
    EXPECT_TRUE(text.contains("Tribunalului ARGES,"));
    EXPECT_TRUE(text.contains("Incepand cu data de 01.12.2026"));
    EXPECT_EQ(cellText(sheetOf(book, 1), 5, 2), "DANA SAPTE");
    EXPECT_EQ(cellText(sheetOf(book, 1), 6, 2), "EMIL SAPTE");
    EXPECT_EQ(cellText(sheetOf(book, 2), 6, 2), "EMIL SAPTE");
}

}  // namespace
