#pragma once
// The subcommands of vatrix-cli. A report is a command by being in the list of reports
// (reports/report_list.h). Another command: write `int runName(const QStringList &arguments)` in
// the file of its group (or a new file), declare it below and add one row to commandTable() in
// commands.cpp.

#include <QString>
#include <QStringList>

#include <vector>

namespace vatrix {
class Report;
}

namespace vatrix::cli {

struct Command {
    const char *name;
    const char *summary;  ///< one line for the tool's --help
    int (*run)(const QStringList &arguments);
    const Report *report = nullptr;  ///< a report of the list: run by runReport instead
};

/// Every subcommand, in the order the tool's --help lists them.
const std::vector<Command> &commandTable();

/// Runs the tool on its arguments (without the program name); returns the exit code.
int runTool(const QStringList &arguments);

// backup_commands.cpp
int runBackup(const QStringList &arguments);
int runMonthStatus(const QStringList &arguments);
int runRestore(const QStringList &arguments);
int runVerify(const QStringList &arguments);
// month_commands.cpp
int runMonths(const QStringList &arguments);
int runRecalculate(const QStringList &arguments);
int runAddMonth(const QStringList &arguments);
int runDeleteMonth(const QStringList &arguments);
int runNumberDispositions(const QStringList &arguments);
int runReferats(const QStringList &arguments);
int runPersonsTable(const QStringList &arguments);
int runApplicationForm(const QStringList &arguments);
int runInquiry(const QStringList &arguments);
// carry_over_commands.cpp
int runCarryOver(const QStringList &arguments);
int runDeleteExisting(const QStringList &arguments);
int runSetMonths(const QStringList &arguments);
int runSetDate(const QStringList &arguments);
// list_commands.cpp
int runList(const QStringList &arguments);
// check_command.cpp
int runCheck(const QStringList &arguments);
// report_commands.cpp
int runPaymentStatement(const QStringList &arguments);
/// Any report of the list: its target, --month and options from the report, its outcome said.
int runReport(const Report &report, const QStringList &arguments);
// disposition_commands.cpp
int runEstablishmentDispositions(const QStringList &arguments);
int runModificationDispositions(const QStringList &arguments);
int runRejectionDispositions(const QStringList &arguments);
int runUniqueDisposition(const QStringList &arguments);
// import_commands.cpp
int runImport(const QStringList &arguments);
// remote_commands.cpp
int runRemote(const QStringList &arguments);

}  // namespace vatrix::cli
