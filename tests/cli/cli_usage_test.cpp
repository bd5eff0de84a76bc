// vatrix-cli as a program: what it links, its help, its usage mistakes and the data folder it
// finds on its own.

#include "cli/commands.h"
#include "cli_test_support.h"
#include "core/ini_file.h"

#include <QStandardPaths>

using namespace vatrix::cli::testing;

namespace {

// ldd resolves indirect dependencies as well, so the test also fails when a library the tool links
// to pulls in Qt Widgets.
TEST(CliProgram, LinksNoWidgetLibrary)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ldd")).isEmpty())
        GTEST_SKIP() << "ldd is not installed";
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(VATRIX_CLI_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // A positive control: if ldd printed nothing useful, the check for Widgets below would pass
    // without proving anything.
    ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Core"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("Widgets"))) << libraries.toStdString();
}

// The commands come from commandTable() itself, so a command added there is checked here without
// touching the test. Each one must answer --help without a data folder, exit with 0 and print
// nothing on the error stream.
TEST(CliProgram, VersionAndHelpOfEveryCommand)
{
    const CliRun version = runCli({QStringLiteral("--version")});
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("vatrix-cli ") + QString::fromLatin1(vatrix::kProgramVersion));

    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exit, 0);
    for (const vatrix::cli::Command &c : vatrix::cli::commandTable()) {
        const QString name = QString::fromLatin1(c.name);
        // The spaces on both sides keep a command from passing merely because its name is part of
        // a longer word in the help text.
        EXPECT_TRUE(help.out.contains(u' ' + name + u' ')) << name.toStdString();
        const CliRun own = runCli({name, QStringLiteral("--help")});
        EXPECT_EQ(own.exit, 0) << name.toStdString();
        EXPECT_TRUE(own.out.contains(QStringLiteral("--data"))) << name.toStdString();
        EXPECT_TRUE(own.out.contains(QStringLiteral("--quiet"))) << name.toStdString();
        EXPECT_TRUE(own.err.isEmpty()) << name.toStdString();
    }
}

TEST(CliProgram, UsageMistakesExitWithTwoAndTouchNothing)
{
    DataFolder folder;
    folder.addApplication(QStringLiteral("11.2026"), 1, QStringLiteral("POPESCU ION"));
    folder.close();
    const QMap<QString, QByteArray> before = snapshot(folder.root.path());
    const QString d = folder.data;
    struct Case {
        QStringList arguments;
        const char *complaint;
    };
    const QList<Case> cases{
        {{}, "Lipseste comanda"},
        {{QStringLiteral("frobnicate")}, "Comanda necunoscuta"},
        {{QStringLiteral("salvare"), QStringLiteral("--data"), d}, "ARHIVA"},
        {{QStringLiteral("salvare"), QStringLiteral("a.VRX"), QStringLiteral("--auto"), QStringLiteral("x"), QStringLiteral("--data"), d}, "ARHIVA"},
        {{QStringLiteral("salvare"), QStringLiteral("--bogus")}, "bogus"},
        {{QStringLiteral("restaurare"), QStringLiteral("--yes"), QStringLiteral("--data"), d}, "ARHIVA"},
        {{QStringLiteral("verificare-arhiva")}, "ARHIVA"},
        {{QStringLiteral("lista-cereri"), QStringLiteral("--order"), QStringLiteral("NRCRT; DROP TABLE Cereri"), QStringLiteral("--data"), d}, "--order"},
        {{QStringLiteral("lista-cereri"), QStringLiteral("--format"), QStringLiteral("xml"), QStringLiteral("--data"), d}, "--format"},
        {{QStringLiteral("lista-cereri"), QStringLiteral("--month"), QStringLiteral("13.2026"), QStringLiteral("--data"), d}, "--month"},
        {{QStringLiteral("recalculare"), QStringLiteral("--month"), QStringLiteral("1.2026"), QStringLiteral("--data"), d}, "--month"},
        {{QStringLiteral("verificare-date"), QStringLiteral("--wait"), QStringLiteral("soon"), QStringLiteral("--data"), d}, "--wait"},
        {{QStringLiteral("situatie-plati"), QStringLiteral("--data"), d}, "FISIER"},
        {{QStringLiteral("situatie-plati"), QStringLiteral("x.xls"), QStringLiteral("--first"), QStringLiteral("Q"), QStringLiteral("--data"), d}, "Litera"},
        {{QStringLiteral("lista-luni"), QStringLiteral("extra"), QStringLiteral("--data"), d}, "Prea multe"},
        {{QStringLiteral("verificare-arhiva"), QStringLiteral("a.VRX"), QStringLiteral("b.VRX")}, "Prea multe"},
        {{QStringLiteral("situatie-plati"), QStringLiteral("x.xls"), QStringLiteral("y.xls"), QStringLiteral("--data"), d}, "Prea multe"},
    };
    for (const Case &c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exit, 2) << c.arguments.join(u' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.complaint))) << c.arguments.join(u' ').toStdString() << "\n"
                                                                      << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_EQ(snapshot(folder.root.path()), before);
}

TEST(CliProgram, CommonOptionsMayComeBeforeTheCommand)
{
    DataFolder folder;
    folder.close();
    const CliRun run = runCli({QStringLiteral("--data"), folder.data, QStringLiteral("lista-luni")});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("12.2026\n11.2026\n10.2026\n"));
}

// Without --data the tool takes the folder Vatrix uses on this machine: the program folder that
// Vatrix wrote into the machine settings, or the server folder of network mode.
TEST(CliProgram, FindsTheProgramsDataFolderThroughTheMachineSettings)
{
    DataFolder local;
    local.close();
    QTemporaryDir config;
    vatrix::IniFile machine(config.filePath(QStringLiteral("Vatrix/Vatrix94.ini")));
    QDir().mkpath(config.filePath(QStringLiteral("Vatrix")));
    ASSERT_TRUE(machine.write(QStringLiteral("94"), QStringLiteral("CALE"), local.root.path()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());

    CliRun run = runCli({QStringLiteral("lista-luni"), QStringLiteral("--current")}, environment);
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("11.2026\n"));

    // Network mode: the server folder, when it holds the tables.
    DataFolder server(QStringLiteral("03.2027"));
    server.close();
    ASSERT_TRUE(machine.write(QStringLiteral("94"), QStringLiteral("SERVER"), server.data));
    run = runCli({QStringLiteral("lista-luni"), QStringLiteral("--current")}, environment);
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("03.2027\n"));

    // A server folder that cannot be reached is refused, never replaced by the local one.
    ASSERT_TRUE(machine.write(QStringLiteral("94"), QStringLiteral("SERVER"), config.filePath(QStringLiteral("gone"))));
    run = runCli({QStringLiteral("lista-luni"), QStringLiteral("--current")}, environment);
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("NU este accesibila sau este incompleta!"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(CliProgram, AFolderWithoutTheTablesIsRefused)
{
    QTemporaryDir empty;
    const CliRun run = runCli({QStringLiteral("lista-cereri"), QStringLiteral("--data"), empty.path()});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("nu contine tabelele programului"))) << run.err.toStdString();
    EXPECT_TRUE(QDir(empty.path()).isEmpty()) << "no table may be created in a folder that is not a data folder";
}

}  // namespace
