#pragma once
// The record of every output made: one line of the action log per report, export, set of
// dispositions or payment statement, written by the call that made it. The month's situation
// reads these lines back, so their text is fixed:
//   "Generat <kind> <MM.YYYY> #<fingerprint>: <file or folder>"
// The fingerprint is taken from the month's applications and members when the output was made;
// a different fingerprint now means the month changed after it (whoever changed it, from
// whichever PC or command), which the log's own change lines cannot say: they carry no month.

#include <QDateTime>
#include <QString>

#include <optional>

namespace vatrix {

class ActionLog;
class Session;
class Report;
struct ReportRequest;
struct ReportOutcome;

namespace dbf {
class Database;
}

/// Eight hex digits over the raw records of the month's applications and of their members.
/// Throws dbf::DbError.
QString monthFingerprint(dbf::Database &db, int monthKey);

/// Logs that `kind` was made for `month` into `place`. Returns why it could not be logged (a
/// message naming the log), empty when it was.
QString recordOutput(ActionLog &log, dbf::Database &db, const QString &kind, const QString &month, const QString &place);

/// The line recordOutput() writes (cut to the log's 120 characters, the place's start giving way).
QString outputLogText(const QString &kind, const QString &month, const QString &fingerprint, const QString &place);

struct OutputLogLine {
    QString kind, month, fingerprint, place;
};
/// An action text read back; nullopt when it is not an output's line.
std::optional<OutputLogLine> parseOutputLogText(const QString &text);

/// Builds a report of the list and, when it succeeded, records it: the one place the menu and
/// vatrix-cli run a report through, so a report added to the list is recorded with no more code.
/// An output that could not be recorded is a failure: the situation would call it never made.
/// `workFilePlace` is where a work file ends up (the path vatrix-cli delivers it to); without it
/// the record names the work file itself.
void makeReport(const Report &report, const ReportRequest &request, ReportOutcome *outcome,
                const QString &workFilePlace = {});

}  // namespace vatrix
