#include "applications/month_carry_over.h"

#include "core/action_log.h"
#include "core/store.h"
#include "core/text/currency.h"
#include "core/text/month_key.h"

#include <QHash>
#include <QSet>

namespace vatrix {

namespace {

// The statuses that end an application: they are neither carried over nor counted down.
const QString kCeased = QStringLiteral("INCETAT");
const QString kRejected = QStringLiteral("RESPINS");
// A blank status is an application still in work, not an ended one.
const QString kNotEnded = QStringLiteral("(STATUT IS NULL OR (STATUT<>? AND STATUT<>?))");

QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The columns of Cereri other than those the carry-over sets itself, as the table has them
// (an upgraded or older table may have more or fewer than the program creates).
QString keptApplicationColumns(dbf::Database &db)
{
    static const QSet<QString> set{QStringLiteral("NRCRT"), QStringLiteral("LUNACRT"), QStringLiteral("NR_LUNI"),
                                   QStringLiteral("TOTAL")};
    dbf::Query columns(db, QStringLiteral("SELECT * FROM Cereri LIMIT 0"));
    QStringList kept;
    for (int i = 0; i < columns.columnCount(); ++i) {
        const QString name = columns.columnName(i);
        if (!set.contains(name.toUpper()))
            kept << quotedName(name);
    }
    return kept.join(u',');
}

// NR_LUNI x VALMAX as the aid computation stores it; blank when the number of months is blank.
QVariant totalFor(const QVariant &months, Currency monthlyMaximum)
{
    if (months.isNull())
        return QVariant();
    return (monthlyMaximum * months.toLongLong()).toFixed(4);
}

}  // namespace

QString carryOverConflictMessage(const CarryOverOutcome &outcome)
{
    return QStringLiteral("Exista %1 CNP-uri care exista deja!\rDe exemplu: %2 CNP: %3 !!")
        .arg(outcome.conflicts)
        .arg(outcome.firstConflictName, outcome.firstConflictCnp);
}

QString carryOverDoneMessage(const CarryOverOutcome &outcome, const QString &sourceMonth, const QString &targetMonth)
{
    return QStringLiteral("Au fost copiate in luna %1 %2 cereri cu %3 membri din luna %4.")
        .arg(targetMonth)
        .arg(outcome.applications)
        .arg(outcome.members)
        .arg(sourceMonth);
}

CarryOverOutcome CarryOverApplications(Store &store, ActionLog &log, const QString &sourceMonth,
                                       const QString &targetMonth, const BulkProgress &progress)
{
    CarryOverOutcome outcome;
    const int source = MonthKey(sourceMonth);
    const int target = MonthKey(targetMonth);
    if (source == 0 || target == 0 || source == target)
        return outcome;
    dbf::Database &db = store.db();
    db.transaction([&] {
        db.holdForChange(QStringLiteral("Cereri"));  // the conflicts read are the ones the change meets
        struct Row {
            qint64 rowid;
            qint64 key;
            QVariant months;
            Currency monthlyMaximum;
        };
        QSet<QString> present;
        {
            dbf::Query q(db, QStringLiteral("SELECT CNP FROM Cereri WHERE LUNACRT=?"), {target});
            while (q.next())
                if (!q.isNull(0) && !q.text(0).isEmpty())
                    present.insert(q.text(0));
        }
        QList<Row> rows;
        {
            dbf::Query q(db,
                         QStringLiteral("SELECT rowid, NRCRT, NR_LUNI, VALMAX, CNP, SUBSEMN FROM Cereri WHERE LUNACRT=? AND ")
                             + kNotEnded,
                         {source, kCeased, kRejected});
            while (q.next()) {
                if (present.contains(q.text(4))) {
                    if (outcome.conflicts++ == 0) {
                        outcome.firstConflictName = q.text(5);
                        outcome.firstConflictCnp = q.text(4);
                    }
                    continue;
                }
                rows.append({q.integer(0), q.integer(1), q.value(2), q.currency(3)});
            }
        }
        // Nothing is stored, nor any key drawn, when one copied applicant is already there.
        if (outcome.conflicts > 0)
            return;
        if (rows.isEmpty()) {
            log.LogAction(QStringLiteral("Adaugare Cereri din luna ") + sourceMonth);
            return;
        }
        QHash<qint64, QList<qint64>> membersOf;  // old application key -> member rows, in table order
        {
            dbf::Query q(db,
                         QStringLiteral("SELECT rowid, NRCRT FROM Oameni WHERE NRCRT IN (SELECT NRCRT FROM Cereri WHERE "
                                        "LUNACRT=? AND ")
                             + kNotEnded + u')',
                         {source, kCeased, kRejected});
            while (q.next())
                membersOf[q.integer(1)].append(q.integer(0));
        }
        qsizetype memberCount = 0;  // counted per copied row: a key repeated in the source copies its members twice
        for (const Row &row : rows)
            memberCount += membersOf.value(row.key).size();
        const int total = int(rows.size() + memberCount);
        int done = 0;
        if (progress)
            progress(0, total);
        const QString kept = keptApplicationColumns(db);
        const QString insertApplication = QStringLiteral("INSERT INTO Cereri (NRCRT,LUNACRT,NR_LUNI,TOTAL,%1) SELECT ?,?,?,?,%1 "
                                                         "FROM Cereri WHERE rowid=?")
                                              .arg(kept);
        const QString insertMember = QStringLiteral("INSERT INTO Oameni (NROM,NRCRT,TITULAR,CNP,VENIT,CALITATE) SELECT "
                                                    "?,?,TITULAR,CNP,VENIT,CALITATE FROM Oameni WHERE rowid=?");
        // One reservation per key: a lock and a rewrite of the key store per row would cost more
        // than the copy itself.
        qint64 nextApplicationKey = store.NextKeys(QStringLiteral("NRCRT"), rows.size());
        qint64 nextMemberKey = memberCount > 0 ? store.NextKeys(QStringLiteral("NROM"), memberCount) : 0;
        for (const Row &row : rows) {
            QVariant months = row.months;
            if (!months.isNull()) {
                qint64 left = months.toLongLong() - 1;
                if (left == 0)
                    left = 5;  // the period ended: a new one of five months starts
                months = left;
            }
            const qint64 key = nextApplicationKey++;
            db.exec(insertApplication, {key, target, months, totalFor(months, row.monthlyMaximum), row.rowid});
            ++outcome.applications;
            if (progress)
                progress(++done, total);
            for (const qint64 memberRow : membersOf.value(row.key)) {
                db.exec(insertMember, {nextMemberKey++, key, memberRow});
                ++outcome.members;
                if (progress)
                    progress(++done, total);
            }
        }
        log.LogAction(QStringLiteral("Adaugare Cereri din luna ") + sourceMonth);
    });
    return outcome;
}

int DeleteApplicationsInOtherMonth(Store &store, ActionLog &log, const QString &otherMonth, const QString &workMonth)
{
    const int other = MonthKey(otherMonth);
    const int work = MonthKey(workMonth);
    if (other == 0 || work == 0 || other == work)
        return 0;
    // A blank CNP names nobody, so it matches nobody in the other month.
    const QString chosen = QStringLiteral("SELECT NRCRT FROM Cereri WHERE LUNACRT=? AND CNP<>'' AND CNP IN "
                                          "(SELECT CNP FROM Cereri WHERE LUNACRT=? AND CNP<>'')");
    int deleted = 0;
    store.db().transaction([&] {
        store.db().holdForChange(QStringLiteral("Cereri"));
        // The members first, while their applications still say which they are; only those members
        // go, not the strays of other applications.
        store.db().exec(QStringLiteral("DELETE FROM Oameni WHERE NRCRT IN (%1)").arg(chosen), {work, other});
        deleted = store.db().exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT IN (%1) AND LUNACRT=?").arg(chosen),
                                  {work, other, work});
        log.LogAction(QStringLiteral("Stergere Cereri care sunt si in luna ") + otherMonth);
    });
    return deleted;
}

bool validMonthCount(qint64 months)
{
    return months >= 1 && months <= 5;
}

int SetMonthCount(Store &store, ActionLog &log, const QString &workMonth, int months, const BulkProgress &progress)
{
    if (!validMonthCount(months))
        return -1;
    const int key = MonthKey(workMonth);
    int done = 0;
    store.db().transaction([&] {
        store.db().holdForChange(QStringLiteral("Cereri"));  // no other change between the read and the new totals
        struct Row {
            qint64 rowid;
            bool approved;
            Currency monthlyMaximum;
        };
        QList<Row> rows;
        {
            dbf::Query q(store.db(), QStringLiteral("SELECT rowid, CUANTUM, VALMAX FROM Cereri WHERE LUNACRT=?"), {key});
            while (q.next())
                rows.append({q.integer(0), !q.isNull(1) && q.currency(1) > Currency::fromLei(1), q.currency(2)});
        }
        const int total = int(rows.size());
        if (progress)
            progress(0, total);
        for (const Row &row : rows) {
            if (row.approved)
                store.db().exec(QStringLiteral("UPDATE Cereri SET NR_LUNI=?, TOTAL=? WHERE rowid=?"),
                                {months, (row.monthlyMaximum * months).toFixed(4), row.rowid});
            else
                store.db().exec(QStringLiteral("UPDATE Cereri SET NR_LUNI=? WHERE rowid=?"), {months, row.rowid});
            if (progress)
                progress(++done, total);
        }
        log.LogAction(QStringLiteral("Modificare Numar luni."));
    });
    return done;
}

RangeProblem checkApplicationRange(qint64 from, qint64 to)
{
    if (from == 0)
        return RangeProblem::FromZero;
    if (to == 0)
        return RangeProblem::ToZero;
    if (to < from)
        return RangeProblem::Reversed;
    return RangeProblem::None;
}

int SetApplicationDate(Store &store, const QString &workMonth, qint64 from, qint64 to, QDate date, ActionLog *log)
{
    if (checkApplicationRange(from, to) != RangeProblem::None || !date.isValid())
        return 0;
    int changed = 0;
    store.db().transaction([&] {
        changed = store.db().exec(QStringLiteral("UPDATE Cereri SET DATACERE=? WHERE LUNACRT=? AND NR_CERE>=? AND NR_CERE<=?"),
                                  {date, MonthKey(workMonth), from, to});
        if (log)
            log->LogAction(QStringLiteral("Modificare Data Cereri."));
    });
    return changed;
}

}  // namespace vatrix
