// vatrix-cli: the program's commands without windows, for scripts and cron.

#include "cli/commands.h"

#include <QCoreApplication>
#include <QLocale>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vatrix-cli"));
    QLocale::setDefault(QLocale::c());  // numbers and dates never follow the machine's locale
    return vatrix::cli::runTool(QCoreApplication::arguments().mid(1));
}
