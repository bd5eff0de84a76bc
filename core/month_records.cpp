#include "core/month_records.h"

#include "core/dbf/sql_database.h"

namespace vatrix {

namespace {

int requiredColumn(const dbf::RecordCursor &cursor, const char *name)
{
    const int column = cursor.columnIndex(QLatin1String(name));
    if (column < 0)
        throw dbf::DbError(QStringLiteral("Campul %1 lipseste din tabela").arg(QLatin1String(name)));
    return column;
}

}  // namespace

MonthApplications::MonthApplications(dbf::Database &db, int monthKey) : dbf::RecordCursor(db, QStringLiteral("Cereri"))
{
    whereEquals(QStringLiteral("LUNACRT"), monthKey);
}

int MonthApplications::column(const char *name) const
{
    return requiredColumn(*this, name);
}

MonthMembers::MonthMembers(dbf::Database &db, std::vector<qint64> applications) : dbf::RecordCursor(db, QStringLiteral("Oameni"))
{
    whereIn(QStringLiteral("NRCRT"), std::move(applications));
}

int MonthMembers::column(const char *name) const
{
    return requiredColumn(*this, name);
}

}  // namespace vatrix
