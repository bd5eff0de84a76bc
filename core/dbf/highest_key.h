#pragma once
// The highest key of a table's key field (the application, member and log keys) without reading
// every record at every start: the highest found is kept beside the table with the state of the
// table it was found in ("<table file>.<FIELD>.vxk"). A table as it was then gives it back at
// once; one that has only had records appended since (by this program, or by another that
// leaves the change counter alone) is read from where the kept count ends; any other change (a
// record changed in place, a pack, a file put in its place) reads every record again.

#include <QString>

namespace vatrix::dbf {

class Database;

/// The highest whole value of `field` over the table's records that are not deleted (a REAL
/// value cut to its whole part), 0 when none has one; what a read of every record gives.
/// Throws DbError when the table is not attached, lacks the field or cannot be read.
qint64 highestKey(Database &db, const QString &table, const QString &field);

/// The same read of every record (the cursor's, which sees the changes of the connection's
/// transaction under way), keeping nothing.
qint64 highestKeyOfEveryRecord(Database &db, const QString &table, const QString &field);

namespace detail {
/// The file that keeps the highest key of `field` of the table at `tablePath`.
QString highestKeyPath(const QString &tablePath, const QString &field);
}

}  // namespace vatrix::dbf
