#pragma once
// A thin layer over SQLite: one connection, statements prepared once and kept, values bound by
// position (never pasted into SQL text), and transactions that roll back unless committed.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvo::service {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Database;

// A prepared statement in use. Binding positions count from 1, columns from 0. The statement is
// reset when this object goes, so the connection can hand it out again.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, const std::string& text) {
    return Bind(index, std::string_view(text));
  }
  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
  Statement& Bind(int index, bool value) {
    return Bind(index, static_cast<int64_t>(value ? 1 : 0));
  }
  Statement& BindNull(int index);

  // Binds every argument in order, from position 1.
  template <typename... Values>
  Statement& BindAll(const Values&... values) {
    int index = 0;
    (Bind(++index, values), ...);
    return *this;
  }

  // Advances to the next row: true while a row is ready.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();

  std::string Text(int column) const;
  int64_t Int(int column) const;
  bool IsNull(int column) const;

 private:
  friend class Database;
  Statement(sqlite3_stmt* statement, sqlite3* db, bool* inUse, bool owned);
  void Check(int rc) const;

  sqlite3_stmt* statement_;
  sqlite3* db_;
  bool* inUse_;  // the cache slot's flag, or null for a statement of its own
  bool owned_;   // finalized by this object (not from the cache)
};

class Database {
 public:
  // Opens `file`; with `create` a missing file is created, otherwise it must exist. Turns on
  // write-ahead logging, foreign keys and a busy time-out.
  static std::unique_ptr<Database> Open(const std::filesystem::path& file, bool create);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs fixed SQL text of this program (schema, pragmas); never text built from input.
  void Exec(const char* sql);
  // The statement for `sql`, prepared on first use and kept for the life of the connection.
  Statement Prepare(const std::string& sql);

  int64_t LastInsertId() const;
  int Changes() const;

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  struct CachedStatement {
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;
  };
  sqlite3* db_;
  std::map<std::string, CachedStatement, std::less<>> cache_;
};

// BEGIN IMMEDIATE (the write lock is taken at once, so a read-then-write cannot be overtaken),
// COMMIT on Commit(), ROLLBACK when left without one.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace tarvo::service
