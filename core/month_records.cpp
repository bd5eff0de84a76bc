#include "core/month_records.h"

#include "core/dbf/sql_database.h"

namespace vatrix {

int requiredColumn(const dbf::RecordCursor &cursor, const char *name)
{
    const int column = cursor.columnIndex(QLatin1String(name));
    if (column < 0)
        throw dbf::DbError(QStringLiteral("Campul %1 lipseste din tabela").arg(QLatin1String(name)));
    return column;
}

MonthApplications::MonthApplications(dbf::Database &db, int monthKey) : dbf::RecordCursor(db, QStringLiteral("Cereri"))
{
    whereEquals(QStringLiteral("LUNACRT"), monthKey);
}

int MonthApplications::column(const char *name) const
{
    return requiredColumn(*this, name);
}

void forEachMemberOf(dbf::Database &db, std::vector<qint64> applications, bool byMemberKey,
                     const std::function<void(const dbf::RecordCursor &)> &visit)
{
    dbf::RecordCursor members(db, QStringLiteral("Oameni"));
    members.whereIn(QStringLiteral("NRCRT"), std::move(applications));
    if (byMemberKey)
        members.orderBy(QStringLiteral("NROM"));
    while (members.next())
        visit(members);
}

}  // namespace vatrix
