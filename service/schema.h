#pragma once
// The service's tables. Times are Unix seconds (UTC).
#include <filesystem>

#include "sqlite_database.h"

namespace tarvo::service {

inline constexpr int kSchemaVersion = 1;

// Creates a fresh database at `file` (an existing file is replaced) with every table.
void CreateDatabase(const std::filesystem::path& file);
// Raises DatabaseError unless `db` holds this program's schema.
void RequireCurrentSchema(Database& db, const std::filesystem::path& file);

}  // namespace tarvo::service
