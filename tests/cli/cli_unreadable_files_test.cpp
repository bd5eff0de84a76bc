// Every vatrix-cli command met with a file it cannot use (a settings file too large to read, a
// table whose header is cut off, an archive that is not one) ends with exit code 1 and the
// program's message: never with a signal, never with success.

#include "cli/commands.h"
#include "cli_test_support.h"
#include "core/dbf/dbf_table.h"
#include "core/text/clock.h"

using namespace vatrix;
using namespace vatrix::cli::testing;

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

// A limit of the computation that is not a number: the recalculation stops, naming it, and
// changes nothing; the check lists it.
TEST(CliUnreadableValues, ALimitThatIsNotANumberStopsTheRecalculationAndTheCheckListsIt)
{
    DataFolder folder;
    for (int n = 1; n <= 3; ++n)
        folder.addApplication("11.2026", n, QStringLiteral("SOLICITANT %1").arg(n), 2, "700");
    folder.settings->WriteSetting("SETARI", "Lim1", "abc");
    folder.settings->WriteSetting("SETARI", "CL2", "1,31");
    folder.close();
    const QMap<QString, QByteArray> before = snapshot(folder.data);

    const CliRun recalc = runCli(QStringList{"recalculare"} + folder.dataArgs());
    EXPECT_EQ(recalc.exit, 1);
    EXPECT_TRUE(recalc.err.contains("Lim1") && recalc.err.contains("\"abc\"")) << recalc.err.toStdString();
    EXPECT_EQ(snapshot(folder.data), before) << "no row recalculated, nothing logged";

    const CliRun check = runCli(QStringList{"verificare-date"} + folder.dataArgs());
    EXPECT_EQ(check.exit, 1);
    EXPECT_TRUE(check.out.contains("PROBLEMA\tVatrix.set: SETARI/Lim1 are \"abc\", care nu este un numar")) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("PROBLEMA\tVatrix.set: SETARI/CL2 are \"1,31\", care nu este un numar")) << check.out.toStdString();
    EXPECT_TRUE(check.err.contains("Am gasit 2 probleme")) << check.err.toStdString();
}

// Fields of Cereri whose bytes are not a number or a date: the check names each by its key;
// blank fields are no problem.
TEST(CliUnreadableValues, TheCheckListsTheFieldsOfTheApplicationsThatDoNotRead)
{
    DataFolder folder;
    const qint64 first = folder.addApplication("11.2026", 1, "ANA", 1);
    const qint64 second = folder.addApplication("11.2026", 2, "BOGDAN", 1);
    folder.addApplication("11.2026", 3, "CARMEN", 1);
    folder.close();
    const QString cereri = folder.data + "/Cereri.dbf";
    plantFieldBytes(cereri, 0, "LUNACRT", "2026AB99");
    plantFieldBytes(cereri, 0, "TVENIT", "1.500,00");
    plantFieldBytes(cereri, 1, "NR_LUNI", "V");
    plantFieldBytes(cereri, 1, "DATACERE", "20261345");
    plantFieldBytes(cereri, 2, "NR_DISP", "abc");  // a text field: any text reads
    plantFieldBytes(cereri, 2, "TARIF", "");       // blank: no value, no fault

    const CliRun check = runCli(QStringList{"verificare-date"} + folder.dataArgs());
    EXPECT_EQ(check.exit, 1);
    QStringList found;
    for (const QString &line : check.out.split(u'\n'))
        if (line.startsWith("PROBLEMA\tCererea"))
            found << line.mid(9);
    EXPECT_EQ(found, (QStringList{QStringLiteral("Cererea NRCRT %1: LUNACRT are \"2026AB99\", care nu este un numar").arg(first),
                                  QStringLiteral("Cererea NRCRT %1: TVENIT are \"1.500,00\", care nu este un numar").arg(first),
                                  QStringLiteral("Cererea NRCRT %1: NR_LUNI are \"V\", care nu este un numar").arg(second),
                                  QStringLiteral("Cererea NRCRT %1: DATACERE are \"20261345\", care nu este o data").arg(second)}))
        << check.out.toStdString();
}
