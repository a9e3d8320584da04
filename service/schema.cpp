#include "schema.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace tarvo::service {

namespace {

// The references cascade. Deleting an account removes its connections and clears used_by on its
// cards. Deleting an area removes its lines, and deleting a route set removes its routes and game
// zones. NOCASE makes names such as "Demo" and "demo" collide for the unique constraints.
constexpr const char* kSchema = R"sql(
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

-- Passwords are never stored: password_hash, view_key_hash and check_code_hash are salted
-- key-derivation hashes of the password and of the two keys the client derives from it.
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  view_key_hash TEXT NOT NULL,
  check_code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  free_test INTEGER NOT NULL DEFAULT 0,
  max_connections INTEGER NOT NULL DEFAULT 1,
  created_at INTEGER NOT NULL,
  full_name TEXT NOT NULL DEFAULT '',
  mobile TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  qq TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  machine_sid TEXT NOT NULL DEFAULT '',
  machine_mac TEXT NOT NULL DEFAULT '',
  machine_name TEXT NOT NULL DEFAULT '',
  machine_os TEXT NOT NULL DEFAULT ''
);

CREATE TABLE cards (
  number TEXT PRIMARY KEY,
  password_hash TEXT NOT NULL,
  days INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used_by INTEGER REFERENCES accounts(id) ON DELETE SET NULL,
  used_at INTEGER
);

CREATE TABLE areas (
  id INTEGER PRIMARY KEY,
  position INTEGER NOT NULL,
  name TEXT NOT NULL UNIQUE,
  name_en TEXT NOT NULL
);

-- Issued dial-up passwords (credentials = 'issued') are sent to clients, so they are kept
-- recoverable; the database file must be readable by the service's operator only.
CREATE TABLE lines (
  id INTEGER PRIMARY KEY,
  area_id INTEGER NOT NULL REFERENCES areas(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  name_en TEXT NOT NULL,
  address TEXT NOT NULL UNIQUE,
  l2tp INTEGER NOT NULL,
  mark TEXT NOT NULL,
  online_rate TEXT NOT NULL DEFAULT '',
  capacity INTEGER NOT NULL DEFAULT 100,
  credentials TEXT NOT NULL CHECK (credentials IN ('own', 'issued', 'prefixed')),
  dial_user TEXT NOT NULL DEFAULT '',
  dial_password TEXT NOT NULL DEFAULT '',
  dial_prefix TEXT NOT NULL DEFAULT '',
  UNIQUE (area_id, name COLLATE NOCASE)
);

CREATE TABLE route_sets (
  id INTEGER PRIMARY KEY,
  position INTEGER NOT NULL,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  title TEXT NOT NULL,
  title_en TEXT NOT NULL,
  hot INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE routes (
  route_set_id INTEGER NOT NULL REFERENCES route_sets(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  destination TEXT NOT NULL,
  mask TEXT NOT NULL,
  PRIMARY KEY (route_set_id, position)
);

CREATE TABLE game_zones (
  id INTEGER PRIMARY KEY,
  route_set_id INTEGER NOT NULL REFERENCES route_sets(id) ON DELETE CASCADE,
  line_area TEXT NOT NULL,
  zone TEXT NOT NULL
);

-- Links reported alive by clients dialled with issued credentials.
CREATE TABLE connections (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  unique_id TEXT NOT NULL,
  server_ip TEXT NOT NULL,
  client_ip TEXT NOT NULL,
  peer_ip TEXT NOT NULL,
  reported_from TEXT NOT NULL,
  first_seen INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  sent_bytes INTEGER NOT NULL,
  received_bytes INTEGER NOT NULL,
  online_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, unique_id)
);
CREATE INDEX connections_by_last_seen ON connections (last_seen);
CREATE INDEX connections_by_server ON connections (server_ip);
)sql";

}  // namespace

void CreateDatabase(const std::filesystem::path& file) {
  // Errors are ignored, so a file that is absent is no failure. No companion file of an earlier
  // database is left beside the new one.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code ignored;
    std::filesystem::remove(file.string() + suffix, ignored);
  }
  // The file holds issued dial-up passwords: owner-only from the start (SQLite gives its
  // journal files the same permissions).
  int fd = ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) throw DatabaseError(file.string() + ": cannot create the database file");
  ::close(fd);
  std::unique_ptr<Database> db = Database::Open(file, false);
  Transaction transaction(*db);
  db->Exec(kSchema);
  // Set in the same transaction as the tables, so the version is committed together with them.
  db->Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str());
  transaction.Commit();
}

void RequireCurrentSchema(Database& db, const std::filesystem::path& file) {
  Statement version = db.Prepare("PRAGMA user_version");
  // A missing row reads as 0, as does a fresh SQLite file, so neither can equal kSchemaVersion 1.
  int64_t found = version.Step() ? version.Int(0) : 0;
  if (found != kSchemaVersion)
    throw DatabaseError(file.string() + ": not a database of this service (schema version " +
                        std::to_string(found) + ", expected " + std::to_string(kSchemaVersion) +
                        ")");
}

}  // namespace tarvo::service
