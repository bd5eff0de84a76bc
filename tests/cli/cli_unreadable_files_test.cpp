// Every vatrix-cli command met with a file it cannot use (a settings file too large to read, a
// table whose header is cut off, an archive that is not one) ends with exit code 1 and the
// program's message: never with a signal, never with success.

#include "cli/commands.h"
#include "cli_test_support.h"

using namespace vatrix;
using namespace vatrix::cli::testing;

namespace {

// The arguments that bring each command past its own checks to the data folder. A backup takes
// the files as they are, damaged or not (a copy of a damaged folder is worth keeping): it is given
// an archive name that a folder holds, which it cannot write.
QMap<QString, QStringList> argumentsOfEachCommand(const QString &out)
{
    const QString archive = out + QStringLiteral("/Copie.VRX");
    return {
        {"backup", {out + "/Dosar.VRX", "--replace"}},
        {"restore", {archive, "--yes"}},
        {"verify", {archive}},
        {"months", {"--current"}},
        {"month-add", {"01.2027"}},
        {"month-delete", {"11.2026", "--yes"}},
        {"list", {}},
        {"recalc", {}},
        {"carry-over", {"--from-month", "10.2026"}},
        {"delete-existing", {"--in-month", "10.2026"}},
        {"set-months", {"3"}},
        {"set-date", {"--from", "1", "--to", "2"}},
        {"check", {}},
        {"number", {"--from", "1", "--to", "2", "--start", "1"}},
        {"referate", {out}},
        {"cerere", {out + "/Cerere.rtf", "--number", "1"}},
        {"ancheta", {"--number", "1"}},
        {"persons-dbf", {out + "/Persoane.dbf"}},
        {"payments", {out + "/Plati.xls"}},
        {"persons-age", {out + "/Varsta.xls"}},
        {"members-situation", {out + "/Membri.xls"}},
        {"risk-control", {out + "/Risc.xls", "--pay-month", "11", "--year", "2026"}},
        {"f2201", {out}},
        {"anpis", {out}},
        {"disp-stabilire", {out}},
        {"disp-modificare", {out}},
        {"disp-respingere", {out}},
        {"disp-unica", {out, "--number", "1"}},
    };
}

}  // namespace

TEST(CliUnreadableFiles, EveryCommandEndsWithOneAndTheProgramsMessage)
{
    const struct {
        const char *what;
        std::function<void(const QString &data)> damage;
    } faults[] = {
        {"a Vatrix.set over the size a settings file may have",
         [](const QString &data) {
             QFile f(data + "/Vatrix.set");
             ASSERT_TRUE(f.open(QIODevice::Append));
             const QByteArray comment = "; " + QByteArray(1022, 'x') + "\r\n";
             for (int i = 0; i < 1100; ++i)
                 f.write(comment);
         }},
        {"a Cereri.dbf cut off inside its header",
         [](const QString &data) { ASSERT_TRUE(QFile::resize(data + "/Cereri.dbf", 40)); }},
    };
    for (const auto &fault : faults) {
        DataFolder folder;
        folder.addApplication("11.2026", 1, "ANA", 2);
        folder.addApplication("10.2026", 2, "BOGDAN", 1);
        folder.close();
        const QString out = folder.root.filePath("iesire");
        ASSERT_TRUE(QDir().mkpath(out));
        // not an archive: what restore and verify meet, whatever the data folder holds
        ASSERT_TRUE(QFile(out + "/Copie.VRX").open(QIODevice::WriteOnly));
        ASSERT_TRUE(QDir().mkpath(out + "/Dosar.VRX"));
        fault.damage(folder.data);
        const QMap<QString, QStringList> arguments = argumentsOfEachCommand(out);
        for (const vatrix::cli::Command &c : vatrix::cli::commandTable()) {
            const QString name = QString::fromLatin1(c.name);
            ASSERT_TRUE(arguments.contains(name)) << "no arguments for " << c.name;
            const CliRun run = runCli(QStringList{name} + arguments.value(name) + folder.dataArgs());
            EXPECT_EQ(run.exit, 1) << c.name << " with " << fault.what << ":\n" << run.err.toStdString();
            EXPECT_FALSE(run.err.trimmed().isEmpty()) << c.name << " with " << fault.what;
        }
    }
}
