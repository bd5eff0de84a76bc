/*
 * Fills a store with applications and their members through plain SQL and reads back counts and
 * log lines, so that tests can prepare and inspect tables directly.
 */
#pragma once
// Applications and members written straight into the tables of a test data folder.

#include "core/store.h"
#include "windows/session_fixture.h"

#include <QDate>
#include <QString>

namespace vatrix::testing {

struct Application {
    qint64 key;
    int month;
    qint64 number;
    QString name;
    QString status = QStringLiteral("APROBAT");
    QString modified = {};
    QDate date = QDate(2026, 11, 3);
};

inline void addApplication(Store &store, const Application &a, int members = 0)
{
    // The month goes into both month columns and the income is the same for every row. The CNP
    // depends only on the key modulo 100, so keys 1 and 101 share one.
    store.db().exec(QStringLiteral("INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, NR_CERE, SUBSEMN, CNP, DATACERE, STATUT, "
                                   "CUMODIF, TVENIT, NR_MEMBRI) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                    {a.key, a.month, a.month, a.number, a.name, QStringLiteral("18001010000%1").arg(a.key % 100, 2, 10, QChar(u'0')),
                     a.date, a.status, a.modified, QStringLiteral("1234.50"), members});
    // Member keys start at a hundred times the application's key, so up to 100 members stay clear
    // of the next application's.
    for (int m = 0; m < members; ++m)
        store.db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR) VALUES (?,?,?)"),
                        {a.key * 100 + m, a.key, QStringLiteral("MEMBRU %1").arg(m)});
}

inline int countOf(Store &store, const QString &sql, const QVariantList &params = {})
{
    dbf::Query q(store.db(), sql, params);
    // A query without rows gives -1, which a test can tell from a count of 0.
    return q.next() ? int(q.integer(0)) : -1;
}

inline QStringList logLines(Store &store)
{
    QStringList lines;
    dbf::Query q(store.db(), QStringLiteral("SELECT ACTIUNE FROM Log ORDER BY IDLOG"));
    while (q.next())
        lines << q.text(0);
    return lines;
}

}  // namespace vatrix::testing
