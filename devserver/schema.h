#pragma once
#include <QString>

namespace velkari::devserver {
class Database;

// Creates the tables on a new database and applies the migrations an older one lacks
// (tracked in PRAGMA user_version). Throws DbError.
void migrateSchema(Database &db);
int schemaVersion();

} // namespace velkari::devserver
