#pragma once
// What every subcommand of vatrix-cli shares: its options (--data, --wait, --quiet, --help and
// its own), the data folder it works on, the store and session opened on it, progress on the
// terminal, and the exit codes. A subcommand declares its options, calls parse(), then does
// its work through the logic below the windows and ends with Done or the code of what it
// reported (fail(), usageError(), exitCode()).

#include "core/action_log.h"
#include "core/office_settings.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/store.h"

#include <QCommandLineParser>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace vatrix::cli {

/// Exit codes of every subcommand.
enum Exit { Done = 0, Failed = 1, Usage = 2 };

/// The log user of the tool: "cli - <user>".
QString cliLogUser();

/// A text of the message dialog as a terminal shows it: its "\r" line breaks as "\n", no blank
/// first line.
QString terminalText(QString text);

class Invocation {
public:
    /// `command` is the subcommand's name, `arguments` what follows it on the command line.
    Invocation(QString command, QString summary, QStringList arguments);
    ~Invocation();

    QCommandLineParser &parser() { return parser_; }
    /// Declares an option of this subcommand (before parse()).
    void addOption(const QCommandLineOption &option) { parser_.addOption(option); }
    /// Declares a positional argument, shown in --help; `required` ones are checked by parse(),
    /// and more arguments than declared are a usage mistake.
    void addArgument(const QString &name, const QString &description, bool required = true);
    /// Declares --month LL.AAAA, read by openSessionOnMonth().
    void addMonthOption();

    /// Parses the arguments. Returns an exit code to end with right away (--help: Done after
    /// printing the help; a mistake: Usage after saying what is wrong), else nullopt.
    std::optional<int> parse();

    bool isSet(const QString &option) const { return parser_.isSet(option); }
    QString value(const QString &option) const { return parser_.value(option); }
    QStringList positional() const { return parser_.positionalArguments(); }
    /// A whole number of up to 10 digits, as the dialogs take it: `otherwise` when the option is
    /// not given, nullopt when it is not such a number.
    std::optional<qint64> wholeNumber(const QString &option, qint64 otherwise) const;
    /// A date written dd.mm.yyyy: `otherwise` when the option is not given, nullopt when it is
    /// not a date.
    std::optional<QDate> date(const QString &option, QDate otherwise) const;
    /// Declares --from and --to, a range of `what` numbers ("dispozitie", "cerere"): --from 1
    /// unless given, --to as --from unless given.
    void addRangeOptions(const QString &what);
    /// The range of addRangeOptions (after parse()); nullopt after a usage mistake reported (not
    /// a number, or --to below --from).
    std::optional<std::pair<qint64, qint64>> range();
    /// The first positional argument, or the value of `option`, as a clean absolute path.
    QString pathArgument() const { return absolutePath(positional().value(0)); }
    QString pathOption(const QString &option) const { return absolutePath(value(option)); }
    /// Declares --replace: without it, a file the command would write is never overwritten.
    void addReplaceOption(const QString &what);
    /// True when `target` may be written (missing, or --replace given); otherwise says so under
    /// `title` and returns false (the command ends with Failed).
    bool mayWrite(const QString &target, const QString &title);

    /// A usage mistake found after parse(): says so on stderr and returns Usage.
    int usageError(const QString &text);

    /// The data folder: --data, else the one the program would use on this machine (the
    /// server folder of network mode when the machine settings name one). Empty after a
    /// failure, which has been reported on stderr.
    QString dataFolder();
    /// The program folder of this machine (Local.set, DataBAK): the one Vatrix uses, or with
    /// --data the folder that holds the data folder. Valid after dataFolder().
    const QString &programFolder() const { return programFolder_; }
    /// Settings, store with the three tables attached, office settings and session on the data
    /// folder; nullptr after a failure reported on stderr (a folder without the program's tables).
    Session *openSession();
    /// openSession() and the month to work on: --month, else the work month the program shows.
    /// nullptr after a failure or usage mistake reported on stderr; exitCode() says how to end.
    Session *openSessionOnMonth(QString *month);
    /// For a command that writes `target`: mayWrite() (its refusal reported under `title`), then
    /// openSessionOnMonth(). nullptr after either refused; exitCode() says how to end.
    Session *openSessionToWrite(const QString &target, const QString &title, QString *month);
    /// What a command on a month does: opens the session, picks the month (openSessionOnMonth)
    /// and runs `work` on them; after a refusal there, its exit code.
    using MonthWork = std::function<int(Session *session, const QString &month)>;
    int onMonth(const MonthWork &work);
    /// onMonth() for a command that writes `target` (openSessionToWrite).
    int onMonthToWrite(const QString &target, const QString &title, const MonthWork &work);
    /// A scratch folder of this run, removed at exit (never the program's own Temp folder,
    /// which a running Vatrix deletes when it ends).
    QString scratchFolder();

    /// Progress on stderr, only when it is a terminal and --quiet is not given.
    void phase(const QString &caption);
    void progress(qint64 position, qint64 maximum);
    /// A line of result on stdout (kept even with --quiet: it is what a script reads).
    void output(const QString &line);
    /// Text on stdout exactly as given.
    void print(const QString &text);
    /// A line of information on stdout, dropped with --quiet.
    void info(const QString &line);

    /// The Romanian message of a refusal or failure, on stderr (the leading "\r" of the
    /// message dialog's texts become line breaks); returns Failed.
    int fail(const QString &title, const QString &message);
    /// The exit code of the last refusal or usage mistake reported (Done when none was).
    int exitCode() const { return exit_; }
    /// Runs `work` and returns its exit code; an error of the tables it throws is reported
    /// under `title` and gives Failed.
    int guarded(const QString &title, const std::function<int()> &work);
    /// Moves a document made in the scratch folder to `target` (its folder created when
    /// missing), replacing what is there. On failure the document is removed, the reason
    /// reported under `title`, and false returned.
    bool deliver(const QString &document, const QString &target, const QString &title);
    /// The end of a command whose guarded work returned `exit` after making `workFile`: on a
    /// failure the work file goes and `exit` is returned; else the file is delivered to `target`
    /// and its path printed (Done), or the failure reported (Failed).
    int deliverWorkFile(int exit, const QString &workFile, const QString &target, const QString &title);

private:
    static QString absolutePath(const QString &given);
    /// AppContext::tidyDataFolder, its refusal reported.
    bool tidy(const QString &folder);
    void finishProgressLine();

    QString rangeWhat_;
    QString command_;
    QStringList arguments_;
    QCommandLineParser parser_;
    QStringList required_;
    qsizetype declared_ = 0;
    int exit_ = Done;
    bool quiet_ = false;
    bool terminal_ = false;
    bool progressLineOpen_ = false;
    int lastPercent_ = -1;
    QString dataFolder_;
    QString programFolder_;
    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Store> store_;
    OfficeSettings office_ = OfficeSettings::defaults();
    std::unique_ptr<Session> session_;
};

}  // namespace vatrix::cli
