/*
 * Appends entries to the Log table and trims it by entry number, which works as long as the IDLOG
 * keys keep growing.
 */
#include "core/action_log.h"

#include "core/store.h"

namespace vatrix {

QString ActionLog::timeText(const QTime &time)
{
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour(), 2, 10, QChar(u'0'))
        .arg(time.minute(), 2, 10, QChar(u'0'))
        .arg(time.second(), 2, 10, QChar(u'0'));
}

void ActionLog::LogAction(const QString &text, const QDateTime &when)
{
    const qint64 id = store_.NextKey(QStringLiteral("IDLOG"));
    store_.db().exec(QStringLiteral("INSERT INTO Log (IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR) VALUES (?,?,?,?,?)"),
                     {id, when.date(), timeText(when.time()), text.left(120), user_.left(16)});
}

int ActionLog::TrimLog()
{
    // Both values are read in an inner block, so the query object is gone before the DELETE runs
    // on the same table.
    qint64 rows = 0, last = 0;
    {
        // the newest entry is the last row in stored order
        dbf::Query q(store_.db(), QStringLiteral("SELECT COUNT(*), (SELECT IDLOG FROM Log ORDER BY rowid DESC LIMIT 1) FROM Log"));
        if (q.next()) {
            rows = q.integer(0);
            last = q.integer(1);
        }
    }
    if (rows < kLogLimit)
        return 0;
    // With last = 1500, entries below 500 are deleted and 500 to 1500 stay.
    return store_.db().exec(QStringLiteral("DELETE FROM Log WHERE IDLOG < ?"), {last - kLogLimit});
}

}  // namespace vatrix
