// Starts the program's start-up sequence (tables, upgrades, weekly pack, key re-seeding) over and
// over on a data folder, as a PC that is switched on while others work. For the shared-folder tests.
//   restart_helper <data folder> <private folder> <starts>
#include "app/startup.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

using namespace vatrix;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: restart_helper <data> <private> <starts>\n");
        return 2;
    }
    const QString own = args[2];
    qputenv("XDG_DATA_HOME", (own + QStringLiteral("/xdg")).toUtf8());
    const int starts = args[3].toInt();
    for (int i = 0; i < starts; ++i) {
        AppContext context;
        context.programFolder = own + QStringLiteral("/prog");
        context.localDataFolder = context.dataFolder = args[1];
        context.temporaryFolder = own + QStringLiteral("/temp");
        context.systemFolder = own + QStringLiteral("/sys");
        context.logUser = QStringLiteral("PC - restart");
        StartupHooks hooks;
        hooks.error = [](const QString &title, const QString &text) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        };
        try {
            StartupSequence startup(context, hooks);
            startup.run({});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "start %d: %s\n", i, e.what());
            return 1;
        }
    }
    return 0;
}
