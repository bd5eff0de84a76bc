// Every vatrix-cli command met with a file it cannot use (a settings file too large to read, a
// table whose header is cut off, an archive that is not one) ends with exit code 1 and the
// program's message: never with a signal, never with success.

#include "cli/commands.h"
#include "cli_test_support.h"
#include "core/dbf/dbf_table.h"
#include "core/text/clock.h"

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
        // a month the command accepts whatever the year the suite runs in
        {"month-add", {QStringLiteral("01.%1").arg(vatrix::clock::today().year())}},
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

namespace {

// Writes `text` over the bytes of `field` in record `record` (from 0) of a table, as another
// program or a hand edit may have left them.
void plantFieldBytes(const QString &table, int record, const QString &field, const QByteArray &text)
{
    QString error;
    const std::optional<QList<dbf::FieldSpec>> fields = dbf::readFields(table, &error);
    ASSERT_TRUE(fields) << error.toStdString();
    const QByteArray file = readFile(table);
    const int headerLength = quint8(file[8]) | quint8(file[9]) << 8;
    const int recordLength = quint8(file[10]) | quint8(file[11]) << 8;
    int offset = 1;
    for (const dbf::FieldSpec &f : *fields) {
        if (f.name == field) {
            ASSERT_LE(text.size(), f.width);
            QFile out(table);
            ASSERT_TRUE(out.open(QIODevice::ReadWrite));
            out.seek(headerLength + qint64(record) * recordLength + offset);
            out.write(text.rightJustified(f.width, ' '));
            return;
        }
        offset += f.width;
    }
    FAIL() << "no field " << field.toStdString();
}

}  // namespace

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

    const CliRun recalc = runCli(QStringList{"recalc"} + folder.dataArgs());
    EXPECT_EQ(recalc.exit, 1);
    EXPECT_TRUE(recalc.err.contains("Lim1") && recalc.err.contains("\"abc\"")) << recalc.err.toStdString();
    EXPECT_EQ(snapshot(folder.data), before) << "no row recalculated, nothing logged";

    const CliRun check = runCli(QStringList{"check"} + folder.dataArgs());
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

    const CliRun check = runCli(QStringList{"check"} + folder.dataArgs());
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
