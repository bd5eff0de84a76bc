// vatrix-cli's month-add, month-delete, number, referate and persons-dbf, run as real processes on
// data folders made by the program's own store.

#include "cli_test_support.h"
#include "core/dbf/dbf_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

struct CliMonths : ::testing::Test {
    DataFolder folder;

    CliRun cli(QStringList arguments)
    {
        arguments << folder.dataArgs() << "--quiet";
        return runCli(arguments);
    }
    // Application number -> disposition number of the month, read through the tool's own list.
    QMap<int, QString> dispositions(const QString &month)
    {
        const CliRun run = cli({"lista-cereri", "--format", "json", "--month", month});
        EXPECT_EQ(run.exit, 0) << run.err.toStdString();
        QMap<int, QString> numbers;
        for (const QJsonValue row : QJsonDocument::fromJson(run.out.toUtf8()).array())
        {
            const QString number = row[QStringLiteral("NR_DISP")].toVariant().toString().trimmed();
            numbers.insert(row[QStringLiteral("NR_CERE")].toInt(),
                           number.isEmpty() || number == u'0'
                               ? QString()
                               : number + u'/' + row[QStringLiteral("DATADISP")].toString());
        }
        return numbers;
    }
    qint64 count(const QString &sql) { return folder.count(sql); }
};

TEST_F(CliMonths, AddsAMonthInFrontAndRefusesADuplicateOrAMalformedMonth)
{
    CliRun run = cli({"adaugare-luna", "01.2027", "--work"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(WorkingMonths(folder.data).load(), (QStringList{"01.2027", "12.2026", "11.2026", "10.2026"}));
    EXPECT_EQ(cli({"lista-luni", "--current"}).out.trimmed(), "01.2027");

    const QByteArray before = readFile(WorkingMonths(folder.data).path());
    run = cli({"adaugare-luna", "11.2026"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("Luna aleasa exista deja!")) << run.err.toStdString();
    for (const char *bad : {"13.2026", "11.2005", "2026.11", "11/2026"})
        EXPECT_EQ(cli({"adaugare-luna", bad}).exit, 2) << bad;
    EXPECT_EQ(readFile(WorkingMonths(folder.data).path()), before);
}

TEST_F(CliMonths, DeletesOnlyTheChosenMonthWithItsMembersAndOnlyWhenConfirmed)
{
    folder.addApplication("11.2026", 1, "ANA", 3);
    folder.addApplication("11.2026", 2, "BOGDAN", 2);
    const qint64 kept = folder.addApplication("10.2026", 1, "CARMEN", 2);
    folder.close();
    const QMap<QString, QByteArray> before = snapshot(folder.data);

    // Another user in the middle of a change of Cereri: the members must not go without their
    // applications; the month stays listed with all of them.
    {
        HeldWriteLock held(folder.data + "/Cereri.dbf");
        const CliRun refused = cli({"stergere-luna", "11.2026", "--yes", "--wait", "0"});
        EXPECT_EQ(refused.exit, 1);
        EXPECT_TRUE(refused.err.contains("folosit de alt utilizator")) << refused.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.data), before);

    CliRun run = cli({"stergere-luna", "11.2026"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("--yes"));
    EXPECT_EQ(cli({"stergere-luna", "09.2026", "--yes"}).exit, 1);  // not a working month

    run = cli({"stergere-luna", "11.2026", "--yes"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("2 cereri sterse"));
    EXPECT_EQ(WorkingMonths(folder.data).load(), (QStringList{"12.2026", "10.2026"}));
    // the work month was the deleted one: the first listed takes its place
    EXPECT_EQ(cli({"lista-luni", "--current"}).out.trimmed(), "12.2026");

    folder.reopen();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Oameni"), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni WHERE NRCRT=%1").arg(kept)), 2);
}

// The tool killed at every step of the deletion in turn: after the next opening of the data folder
// (which puts back an interrupted change and finishes or undoes the list's) the month has all its
// applications with all their members and is listed and worked on, or it is gone from the tables,
// the list and the work month alike.
TEST_F(CliMonths, ADeletionKilledAtAnyStepLeavesTheMonthWholeOrGone)
{
    folder.addApplication("11.2026", 1, "ANA", 3);
    folder.addApplication("11.2026", 2, "BOGDAN", 2);
    folder.addApplication("10.2026", 1, "CARMEN", 2);
    folder.close();
    const QMap<QString, QByteArray> pristine = snapshot(folder.data);
    bool finished = false;
    for (int step = 1; step <= 200 && !finished; ++step) {
        folder.restore(pristine);
        const CliRun run = runCli(QStringList{"stergere-luna", "11.2026", "--yes", "--quiet"} + folder.dataArgs(), killedAtStep(step));
        finished = run.exit == 0;

        folder.reopen();
        const qint64 applications = count("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=" + QString::number(MonthKey(u"11.2026")));
        const qint64 members = count("SELECT COUNT(*) FROM Oameni WHERE NRCRT NOT IN (SELECT NRCRT FROM Cereri WHERE LUNACRT="
                                     + QString::number(MonthKey(u"10.2026")) + ")");
        EXPECT_TRUE((applications == 2 && members == 5) || (applications == 0 && members == 0))
            << "killed at step " << step << ": " << applications << " applications, " << members << " members";
        EXPECT_EQ(count("SELECT COUNT(*) FROM Cereri"), applications + 1) << "step " << step;
        folder.close();

        const QStringList listed = cli({"lista-luni"}).out.split(u'\n', Qt::SkipEmptyParts);
        const QString work = cli({"lista-luni", "--current"}).out.trimmed();
        if (applications == 2) {
            EXPECT_EQ(listed, (QStringList{"12.2026", "11.2026", "10.2026"})) << "killed at step " << step;
            EXPECT_EQ(work, "11.2026") << "killed at step " << step;
        } else {
            EXPECT_EQ(listed, (QStringList{"12.2026", "10.2026"})) << "killed at step " << step;
            EXPECT_EQ(work, "12.2026") << "killed at step " << step;
        }
        EXPECT_EQ(QDir(folder.data).entryList({"Luni.lst?*"}, QDir::Files | QDir::Hidden), QStringList()) << "step " << step;
    }
    EXPECT_TRUE(finished) << "the deletion never ran to its end";
}

TEST_F(CliMonths, NumbersTheChosenRangeAndCategoryInApplicationNumberOrder)
{
    for (int n : {3, 1, 2, 4})
        folder.addApplication("11.2026", n, QStringLiteral("SOLICITANT %1").arg(n), 1, "1500",
                              n == 2 ? "RESPINS" : "APROBAT");
    folder.close();

    CliRun run = cli({"numerotare", "--from", "1", "--to", "3", "--start", "50", "--date", "20.11.2026"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(dispositions("11.2026"), (QMap<int, QString>{{1, "50/20.11.2026"}, {2, "51/20.11.2026"},
                                                           {3, "52/20.11.2026"}, {4, QString()}}));

    run = cli({"numerotare", "--from", "1", "--to", "4", "--start", "7", "--date", "21.11.2026", "--only", "respinse",
               "--clear"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(dispositions("11.2026"),
              (QMap<int, QString>{{1, QString()}, {2, "7/21.11.2026"}, {3, QString()}, {4, QString()}}));

    const struct {
        QStringList arguments;
        int exit;
    } refused[] = {
        {{"--from", "3", "--to", "1", "--start", "1"}, 2},
        {{"--from", "1", "--to", "3"}, 2},
        {{"--from", "1", "--to", "3", "--start", "1", "--only", "toti"}, 2},
        {{"--from", "1", "--to", "3", "--start", "1", "--date", "31.02.2026"}, 2},
    };
    const QMap<int, QString> before = dispositions("11.2026");
    for (const auto &c : refused)
        EXPECT_EQ(cli(QStringList{"numerotare"} + c.arguments).exit, c.exit) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(dispositions("11.2026"), before);
}

TEST_F(CliMonths, ReferatsOfTheApprovedApplicationsInRange)
{
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    // The macro has to be a string literal, since it is joined to the file name at compile time.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VATRIX_TEMPLATES_DIR "/Referat.rtf"), folder.data + "/Referat.rtf"));
    folder.addApplication("11.2026", 1, "ANA UNU");
    folder.addApplication("11.2026", 2, "BOGDAN RESPINS", 1, "1500", "RESPINS");
    folder.addApplication("11.2026", 3, "CARMEN TREI");
    folder.close();
    // The test does not create this folder, so the command has to do it.
    const QString out = folder.root.filePath("iesire");

    CliRun run = cli({"referate", out, "--from", "1", "--to", "3"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    // The file name carries the requested range, even though only 1 and 3 of it are approved.
    const QString target = QDir(out).filePath("Referat_1-3.rtf");
    EXPECT_EQ(run.out.trimmed(), QDir::toNativeSeparators(target));
    QProcess unrtf;
    unrtf.start("unrtf", {"--text", target});
    ASSERT_TRUE(unrtf.waitForFinished(30000));
    const QString text = QString::fromUtf8(unrtf.readAllStandardOutput());
    EXPECT_TRUE(text.contains("ANA UNU"));
    EXPECT_TRUE(text.contains("CARMEN TREI"));
    EXPECT_FALSE(text.contains("BOGDAN RESPINS"));
    EXPECT_LT(text.indexOf("ANA UNU"), text.indexOf("CARMEN TREI"));

    // Application 2 exists but is rejected, so the range counts as empty and no file may appear.
    run = cli({"referate", out, "--from", "2", "--to", "2"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("Nu exista nici o cerere in intervalul 2 - 2 !")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath("Referat_2-2.rtf")));
    EXPECT_EQ(cli({"referate", out, "--from", "1", "--to", "3"}).exit, 1);  // never over a file without --replace
}

TEST_F(CliMonths, PersonsTableOfTheMonth)
{
    folder.addApplication("11.2026", 1, "ANA", 2);
    folder.addApplication("10.2026", 1, "ALTA LUNA", 1);
    folder.close();
    const QString target = folder.root.filePath("persoane.dbf");

    CliRun run = cli({"persoane-dbf", target});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    dbf::Database db;
    db.attach("P", target);
    QStringList names;
    dbf::Query q(db, "SELECT NUME, NR_CERE FROM P ORDER BY NUME");
    while (q.next())
        names << q.text(0).trimmed() + u'/' + QString::number(q.integer(1));
    EXPECT_EQ(names, (QStringList{"ANA/1", "ANA 1/1"}));
    db.detach("P");
    EXPECT_EQ(cli({"persoane-dbf", target}).exit, 1);
    EXPECT_EQ(cli({"persoane-dbf", target, "--replace", "--month", "10.2026"}).exit, 0);
}

}  // namespace

namespace {

TEST_F(CliMonths, TheTextListKeepsEachApplicationOnOneLineWhateverItsValuesHold)
{
    // values with line breaks, as tables of other programs may bring them
    folder.addApplication("11.2026", 1, "ANA\r\nUNU");
    folder.addApplication("11.2026", 2, "ION\nDOI");
    folder.addApplication("11.2026", 3, "MIHAI\tTREI");
    folder.store->db().exec("UPDATE Cereri SET ADRESA=?, LOCALIT=? WHERE NR_CERE=2",
                            {"STR. MARE\rNR. 3\vBL. 4", "SAT\r\n\r\nNOU"});
    folder.close();
    const CliRun run = cli({"lista-cereri", "--format", "text"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QStringList lines = run.out.split("\r\n");
    // the title, a blank line, the column titles, one line per application, a blank line, the footer
    ASSERT_EQ(lines.size(), 9) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Lista cererilor")) << lines[0].toStdString();
    EXPECT_TRUE(lines[7].startsWith("Data exportului")) << lines[7].toStdString();
    EXPECT_EQ(lines[8], QString());
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r') || line.contains(u'\t') || line.contains(u'\v'))
            << line.toStdString();
    const QString ana = lines.filter(QString::fromUtf8("ANA¶UNU")).value(0);
    const QString ion = lines.filter(QString::fromUtf8("ION¶DOI")).value(0);
    EXPECT_TRUE(ion.contains(QString::fromUtf8("STR. MARE¶NR. 3¶BL. 4"))) << ion.toStdString();
    EXPECT_TRUE(ion.contains(QString::fromUtf8("SAT¶¶NOU"))) << ion.toStdString();
    EXPECT_FALSE(lines.filter("MIHAI TREI").isEmpty()) << run.out.toStdString();
    // the columns stay aligned: the CNP begins at the same place on both lines
    ASSERT_FALSE(ana.isEmpty());
    EXPECT_EQ(ana.indexOf("18001010000"), ion.indexOf("18001010000"));
}

TEST_F(CliMonths, ListsInEveryFormOfTheGridExport)
{
    folder.addApplication("11.2026", 1, "ANA UNU");
    folder.close();
    CliRun run = cli({"lista-cereri", "--format", "html"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("<table") && run.out.contains("ANA UNU")) << run.out.toStdString();
    run = cli({"lista-cereri", "--format", "rtf"});
    EXPECT_TRUE(run.out.startsWith("{\\rtf1") && run.out.contains("ANA UNU"));

    EXPECT_EQ(cli({"lista-cereri", "--format", "xls"}).exit, 2);  // a workbook only into a file
    const QString target = folder.root.filePath("lista.xls");
    ASSERT_EQ(cli({"lista-cereri", "--format", "xls", "--output", target}).exit, 0);
    EXPECT_TRUE(readFile(target).startsWith("\xD0\xCF\x11\xE0")) << "an Excel 97-2003 workbook";
    EXPECT_EQ(cli({"lista-cereri", "--format", "ods"}).exit, 2);
}

}  // namespace

namespace {

// Converts with unrtf and returns its output. A failed or slow conversion gives an empty or
// partial text, which then fails the caller's search for a name. Callers first make sure that
// unrtf is installed.
QString rtfPlainText(const QString &path)
{
    QProcess unrtf;
    unrtf.start("unrtf", {"--text", path});
    unrtf.waitForFinished(30000);
    return QString::fromUtf8(unrtf.readAllStandardOutput());
}

TEST_F(CliMonths, TheFormAndTheInquiryOfOneApplication)
{
    if (QStandardPaths::findExecutable("unrtf").isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    // Each command has its own template, and both must be in the data folder before the runs.
    for (const char *name : {"ModCerere.rtf", "ModelAncheta2.rtf"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VATRIX_TEMPLATES_DIR "/") + name, folder.data + u'/' + name));
    folder.addApplication("11.2026", 7, "ANA SAPTE");
    // The key is kept because number 8 is used twice and can no longer name one application.
    const qint64 second = folder.addApplication("11.2026", 8, "BOGDAN OPT");
    folder.addApplication("11.2026", 8, "CARMEN OPT");
    folder.close();
    const QString form = folder.root.filePath("cerere.rtf");

    CliRun run = cli({"cerere", form, "--number", "7"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(rtfPlainText(form).contains("ANA SAPTE"));
    // --replace is passed from here on since the form exists already. A refusal can then only come
    // from the choice of the application.
    run = cli({"cerere", form, "--number", "8", "--replace"});
    EXPECT_EQ(run.exit, 1);  // two applications numbered 8: the key chooses
    EXPECT_TRUE(run.err.contains("--key")) << run.err.toStdString();
    ASSERT_EQ(cli({"cerere", form, "--key", QString::number(second), "--replace"}).exit, 0);
    EXPECT_TRUE(rtfPlainText(form).contains("BOGDAN OPT"));
    // A number that no application has gives 1. Naming neither a number nor a key is a wrong call
    // and gives 2.
    EXPECT_EQ(cli({"cerere", form, "--number", "9", "--replace"}).exit, 1);
    EXPECT_EQ(cli({"cerere", form, "--replace"}).exit, 2);

    // No target is given, so the file goes into the data folder and its path is read from the
    // output.
    run = cli({"ancheta", "--number", "7"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QString inquiry = run.out.trimmed();
    EXPECT_EQ(QFileInfo(inquiry).dir().absolutePath(), QFileInfo(folder.data).absoluteFilePath());
    // The name starts with A and the leading digits of the applicant's CNP.
    EXPECT_TRUE(QFileInfo(inquiry).fileName().startsWith("A18001010000"));
    EXPECT_TRUE(rtfPlainText(inquiry).contains("ANA SAPTE"));
    // An inquiry the office completed by hand is replaced only when asked.
    QFile edited(inquiry);
    // WriteOnly empties the file first, so only the text written by hand remains to be compared.
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("{\\rtf1 completata de mana}");
    edited.close();
    EXPECT_EQ(cli({"ancheta", "--number", "7"}).exit, 1);
    // The refusal alone is not enough: the handwritten text must still be there unchanged.
    EXPECT_EQ(readFile(inquiry), "{\\rtf1 completata de mana}");
    EXPECT_EQ(cli({"ancheta", "--number", "7", "--replace"}).exit, 0);
    EXPECT_TRUE(rtfPlainText(inquiry).contains("ANA SAPTE"));
}

}  // namespace
