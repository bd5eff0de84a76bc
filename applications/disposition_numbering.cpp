#include "applications/disposition_numbering.h"

#include "core/action_log.h"
#include "core/store.h"

namespace vatrix {

const QStringList &dispositionCategoryNames()
{
    // Same order as DispositionCategory, so an index in this list equals the enum value.
    static const QStringList names{QStringLiteral("Toate cererile"), QStringLiteral("Aprobate"),
                                   QStringLiteral("Aprobate cu modificare"), QStringLiteral("Respinse")};
    return names;
}

NumberingProblem checkNumbering(const DispositionNumbering &n)
{
    // Only the first problem found is reported. A range of one application, such as 5 to 5,
    // passes.
    if (n.fromApplication == 0)
        return NumberingProblem::FromZero;
    if (n.toApplication == 0)
        return NumberingProblem::ToZero;
    if (n.firstNumber == 0)
        return NumberingProblem::FirstNumberZero;
    if (n.toApplication < n.fromApplication)
        return NumberingProblem::RangeReversed;
    return NumberingProblem::None;
}

namespace {

// Fixed texts chosen by the category; the values themselves are bound.
QString categoryFilter(DispositionCategory category, QVariantList &params)
{
    // Each value appended here belongs to the next question mark in the returned text, so the two
    // must change together and keep the same order.
    switch (category) {
    case DispositionCategory::All:
        return {};
    case DispositionCategory::Approved:
        params << QStringLiteral("APROBAT") << QStringLiteral("X");
        // In SQL a comparison with NULL is never true, so without the IS NULL part approved rows
        // with no CUMODIF would be left out.
        return QStringLiteral(" AND STATUT=? AND (CUMODIF<>? OR CUMODIF IS NULL)");
    case DispositionCategory::ApprovedWithChanges:
        params << QStringLiteral("APROBAT") << QStringLiteral("X");
        return QStringLiteral(" AND STATUT=? AND CUMODIF=?");
    case DispositionCategory::Rejected:
        params << QStringLiteral("RESPINS");
        return QStringLiteral(" AND STATUT=?");
    }
    return {};
}

}  // namespace

int NumberDispositions(Store &store, int monthKey, const DispositionNumbering &n,
                       const std::function<void(int, int)> &progress, ActionLog *log)
{
    if (checkNumbering(n) != NumberingProblem::None)
        return 0;
    dbf::Database &db = store.db();
    db.exec(QStringLiteral("BEGIN"));
    try {
        db.holdForChange(QStringLiteral("Cereri"));  // the rows chosen stay as chosen until numbered
        if (n.clearOthers)
            db.exec(QStringLiteral("UPDATE Cereri SET NR_DISP='', DATADISP=NULL WHERE LUNACRT=?"), {monthKey});
        QVariantList params{monthKey, n.fromApplication, n.toApplication};
        const QString filter = categoryFilter(n.category, params);
        // The rows by their record numbers: within the transaction an update by number reads
        // only its record, where one by NRCRT would scan the table each time.
        QList<qint64> rows;
        {
            dbf::Query query(db,
                             QStringLiteral("SELECT rowid FROM Cereri WHERE LUNACRT=? AND NR_CERE>=? AND NR_CERE<=?") + filter
                                 + QStringLiteral(" ORDER BY NR_CERE, NRCRT"),
                             params);
            while (query.next())
                rows << query.integer(0);
        }
        const int total = int(rows.size());
        if (progress)
            progress(0, total);
        qint64 number = n.firstNumber;
        for (int i = 0; i < total; ++i) {
            db.exec(QStringLiteral("UPDATE Cereri SET NR_DISP=?, DATADISP=? WHERE rowid=?"),
                    {QString::number(number), n.date, rows[i]});
            if (!n.sameNumber)
                ++number;
            if (progress)
                progress(i + 1, total);
        }
        if (log)
            log->LogAction(QStringLiteral("Numerotare Dispozitii."));
        db.exec(QStringLiteral("COMMIT"));
        return total;
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // the transaction is already gone; the first error is the one to report
        }
        throw;
    }
}

}  // namespace vatrix
