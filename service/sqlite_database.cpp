/*
 * Wraps one SQLite connection. Prepare lends a cached statement by pointing the Statement at its
 * slot's inUse flag, and the Statement's destructor resets it and clears that flag. A second
 * Prepare of the same SQL while the first is still alive gets a separate statement that is
 * finalized instead. Failures become DatabaseError with SQLite's message, and Transaction rolls
 * back in its destructor unless Commit ran.
 */
#include "sqlite_database.h"

namespace tarvo::service {

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Without a connection handle there is no message to read, so a fixed one is used.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw DatabaseError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3_stmt* statement, sqlite3* db, bool* inUse, bool owned)
    : statement_(statement), db_(db), inUse_(inUse), owned_(owned) {}

Statement::Statement(Statement&& other) noexcept
    : statement_(other.statement_), db_(other.db_), inUse_(other.inUse_), owned_(other.owned_) {
  // The emptied source returns at once from its destructor, so the statement is released only
  // once.
  other.statement_ = nullptr;
  other.inUse_ = nullptr;
}

Statement::~Statement() {
  if (!statement_) return;
  if (owned_) {
    sqlite3_finalize(statement_);
    return;
  }
  // Reset and cleared bindings leave the cached statement ready for its next holder; inUse is
  // cleared last to mark the slot free.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  if (inUse_) *inUse_ = false;
}

void Statement::Check(int rc) const {
  if (rc != SQLITE_OK) Fail(db_, "binding a value");
}

Statement& Statement::Bind(int index, std::string_view text) {
  Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  Check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

Statement& Statement::BindNull(int index) {
  Check(sqlite3_bind_null(statement_, index));
  return *this;
}

bool Statement::Step() {
  int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message and extended code are read before the reset, so they describe the failed step.
  std::string message = sqlite3_errmsg(db_);
  int extended = sqlite3_extended_errcode(db_);
  sqlite3_reset(statement_);
  throw DatabaseError("running \"" + std::string(sqlite3_sql(statement_)) + "\": " + message +
                      " (" + std::to_string(extended) + ")");
}

void Statement::Run() {
  while (Step()) {
  }
}

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  int bytes = sqlite3_column_bytes(statement_, column);
  // Length comes from sqlite3_column_bytes rather than a terminator, so text with zero bytes stays
  // whole; a NULL column gives empty text.
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes))
              : std::string();
}

int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::unique_ptr<Database> Database::Open(const std::filesystem::path& file, bool create) {
  // A missing file is refused here, with a message naming init-db, instead of surfacing SQLite's
  // open error.
  if (!create && !std::filesystem::exists(file))
    throw DatabaseError(file.string() + ": no such database (create one with init-db)");
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    // sqlite3_open_v2 may hand back a handle even when it fails, and that handle still has to be
    // closed.
    sqlite3_close(db);
    throw DatabaseError(file.string() + ": cannot open: " + message);
  }
  std::unique_ptr<Database> database(new Database(db));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  database->Exec("PRAGMA journal_mode=WAL");
  database->Exec("PRAGMA synchronous=NORMAL");
  database->Exec("PRAGMA foreign_keys=ON");
  return database;
}

Database::~Database() {
  for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.statement);
  sqlite3_close(db_);
}

void Database::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError(std::string("running \"") + sql + "\": " + message);
  }
}

Statement Database::Prepare(const std::string& sql) {
  auto found = cache_.find(sql);
  // A statement already lent out is not shared, because binding or stepping it again would disturb
  // the first holder's row.
  if (found != cache_.end() && !found->second.inUse) {
    found->second.inUse = true;
    return Statement(found->second.statement, db_, &found->second.inUse, false);
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &statement, nullptr) != SQLITE_OK)
    Fail(db_, "preparing \"" + sql + "\"");
  // The cache keeps one statement per SQL text; this extra one belongs to its Statement alone.
  if (found != cache_.end())
    return Statement(statement, db_, nullptr, true);  // the kept one is busy
  CachedStatement& slot = cache_[sql];
  slot.statement = statement;
  slot.inUse = true;
  return Statement(statement, db_, &slot.inUse, false);
}

int64_t Database::LastInsertId() const {
  return sqlite3_last_insert_rowid(db_);
}

int Database::Changes() const {
  return sqlite3_changes(db_);
}

Transaction::Transaction(Database& db) : db_(db) {
  db_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (done_) return;
  try {
    // This runs when the scope is left without Commit, including during exception unwinding, so
    // errors must be swallowed here.
    db_.Exec("ROLLBACK");
  } catch (const DatabaseError&) {
    // The transaction was already ended by SQLite itself (for example after a full disk).
  }
}

void Transaction::Commit() {
  // done_ is set only after COMMIT succeeds; if COMMIT throws, the destructor still tries
  // ROLLBACK.
  db_.Exec("COMMIT");
  done_ = true;
}

}  // namespace tarvo::service
