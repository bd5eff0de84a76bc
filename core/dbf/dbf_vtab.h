#pragma once
// The SQLite virtual-table module over .dbf files. Internal to the table engine.

#include <map>
#include <memory>

struct sqlite3;

namespace vatrix::dbf::detail {

class TableFile;

/// The tables a connection can attach, by the number its CREATE VIRTUAL TABLE names.
struct TableRegistry {
    std::map<int, std::shared_ptr<TableFile>> tables;
};

constexpr const char *kModuleName = "vatrix_dbf";

/// Registers the module on `db`; `registry` must outlive the connection. SQLite error code.
int registerModule(sqlite3 *db, TableRegistry *registry);

}  // namespace vatrix::dbf::detail
