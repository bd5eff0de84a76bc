#pragma once
// The one interface every report implements, so that the main window's menu and vatrix-cli find
// a report the same way: its name and menu caption, what it needs (the month, a file or folder to
// write, options), the build call and what came of it. No widgets: a window or the command line
// gathers what the report needs, calls build() and shows the outcome.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace vatrix {

class Session;

/// The file or folder a report writes, as vatrix-cli names it.
struct ReportTarget {
    QString argument;     ///< "FISIER", "FOLDER"
    QString description;  ///< of the argument
    QString replaced;     ///< what --replace lets be replaced
};

/// An option of a report beyond the month and the target ("pay-month", "year").
struct ReportOption {
    QString name;
    QString description;
    QString valueName;
};

/// What a build is given.
struct ReportRequest {
    Session *session = nullptr;
    QString month;   ///< the month worked on, MM.YYYY
    QString target;  ///< the folder written into (Report::Folder); unused by a report of one work file
    QHash<QString, QString> options;  ///< the options given, by name; the others take their defaults
    /// Asked before a file already there is replaced; false when it may not be (the refusal said,
    /// under `title`).
    std::function<bool(const QString &path, const QString &title)> mayReplace = [](const QString &, const QString &) {
        return true;
    };
    std::function<void(const QString &caption)> phase = [](const QString &) {};
    std::function<void(qint64 done, qint64 all)> progress = [](qint64, qint64) {};
};

/// What a build made.
struct ReportOutcome {
    struct Line {
        bool result;  ///< a file made (what a script reads), else information
        QString text;
    };
    QString title;     ///< of the message that says why it failed
    QString error;     ///< why it failed; empty when it did not
    bool refused = false;  ///< stopped at a question answered no; nothing more to say
    QString workFile;  ///< Report::WorkFile: the file made, for the caller to deliver or open
    QList<Line> lines; ///< Report::Folder: what to say, in order
    bool ok() const { return error.isEmpty() && !refused; }
};

/// What a report is, as the menu and the command line show it.
struct ReportInfo {
    QString name;         ///< the command's name in vatrix-cli
    QString menuCaption;  ///< its caption in the main window's "Liste / Formulare" menu
    QString summary;      ///< one line for the list of commands
    QString description;  ///< what it makes, for the command's --help
    int needs = 0;        ///< Report::Need flags
    ReportTarget target;
    QString messageTitle;  ///< the title of its messages; empty: the menu caption
    QString keptKind;      ///< the folder of the kept copies of its work file ("Liste de control")
    QList<ReportOption> options;
    bool titlesTableErrors = true;  ///< false: table errors are left to the caller's general message
};

class Report {
public:
    enum Need {
        WorkMonth = 0x1,  ///< the month worked on (or the one chosen)
        WorkFile = 0x2,   ///< makes one work file that the caller delivers or opens
        Folder = 0x4,     ///< writes its files into a folder the caller names
    };
    explicit Report(ReportInfo info) : info_(std::move(info)) {}
    virtual ~Report() = default;
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    const QString &name() const { return info_.name; }
    const QString &menuCaption() const { return info_.menuCaption; }
    const QString &summary() const { return info_.summary; }
    const QString &description() const { return info_.description; }
    int needs() const { return info_.needs; }
    const ReportTarget &target() const { return info_.target; }
    const QString &messageTitle() const { return info_.messageTitle.isEmpty() ? info_.menuCaption : info_.messageTitle; }
    const QString &keptKind() const { return info_.keptKind; }
    const QList<ReportOption> &options() const { return info_.options; }
    bool titlesTableErrors() const { return info_.titlesTableErrors; }

    /// A mistake in the options given (a usage error), before anything is opened; empty when none.
    virtual QString optionsProblem(const QHash<QString, QString> &) const { return {}; }
    /// Fills *outcome as it goes, so that a work file made before an error thrown is still named.
    virtual void build(const ReportRequest &request, ReportOutcome *outcome) const = 0;

private:
    ReportInfo info_;
};

}  // namespace vatrix
