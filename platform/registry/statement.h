// The registry's use of the platform's SQLite wrapper: its statements, kept for the life of the
// hive's connection (Statement::Use::Kept), and the platform error for a failed SQLite call.
#pragma once

#include "../core/sqlite_statement.h"
#include "platform/types.h"

namespace platform::registry {

using sqlite::Exec;
using sqlite::Query;
using sqlite::Statement;

// The platform error for a failed SQLite call.
LONG ErrorFromSqlite(int code);

}  // namespace platform::registry
