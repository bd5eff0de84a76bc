#pragma once
// A month's applications and their members read as the reports need them: each table in one
// pass of the record cursor, columns looked up once, no SQL (the statements are a filter and an
// order over one table). A typed query of the store.

#include "core/dbf/record_cursor.h"

#include <functional>
#include <vector>

namespace vatrix {

namespace dbf {
class Database;
}

/// The applications of the month `monthKey` (Cereri where LUNACRT is the month): conditions and
/// an order are added to the cursor before the first next(). Throws dbf::DbError.
class MonthApplications : public dbf::RecordCursor {
public:
    MonthApplications(dbf::Database &db, int monthKey);
    /// A column of Cereri by name, resolved once; throws dbf::DbError when the table lacks it.
    int column(const char *name) const;
};

/// The members (Oameni) of the applications whose keys (NRCRT) are `applications`, read in one
/// pass in the file's order (the key index of NRCRT finds them); an order may be added before
/// the first next(). Throws dbf::DbError.
class MonthMembers : public dbf::RecordCursor {
public:
    MonthMembers(dbf::Database &db, std::vector<qint64> applications);
    /// A column of Oameni by name, resolved once; throws dbf::DbError when the table lacks it.
    int column(const char *name) const;
};

}  // namespace vatrix
