#pragma once
// "Situatia lunii": what the office still owes for a month, read from the tables, the action
// log's output lines (reports/output_record.h) and the automatic backups' folder. No widgets:
// the window and `vatrix-cli situatie` show the same result.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

namespace vatrix {

class Session;

struct MonthOutputStatus {
    enum State { NeverMade, Done, Redo };
    QString kind;      ///< the report's name ("anpis", "dispozitii", "situatie-plati")
    QString caption;   ///< as the menu shows it
    State state = NeverMade;
    QDateTime made;    ///< the last time it was made for the month; invalid when never
    QString place;     ///< where it was written then
};

struct MonthStatus {
    QString month;
    QMap<QString, int> byStatus;      ///< applications by STATUT ("" for none)
    int applications = 0;
    int withoutDisposition = 0;       ///< approved or rejected, without NR_DISP
    int numberedNotPrinted = 0;       ///< numbered, and numbering ran after the last dispositions made
    QList<MonthOutputStatus> outputs;
    QDateTime lastBackup;             ///< the newest .VRX in the automatic backups' folder
    QString backupPlace;              ///< that file; or why there is none
    QString remoteCopy = QStringLiteral("necunoscut");  ///< the program keeps no record of remote copies
};

/// The situation of `month` (MM.YYYY). Throws dbf::DbError.
MonthStatus monthStatus(Session &session, const QString &month);

/// Text of a state, as the window and the command line say it.
QString outputStateText(const MonthOutputStatus &output);
/// The situation as lines of text and as JSON (UTF-8, one object).
QString monthStatusText(const MonthStatus &status);
QByteArray monthStatusJson(const MonthStatus &status);

}  // namespace vatrix
