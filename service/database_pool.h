#pragma once
// Connections to one database file shared by the server's worker threads: each request borrows a
// connection for its own use and gives it back; a connection is opened when none is free.
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "sqlite_database.h"

namespace tarvo::service {

class DatabasePool {
 public:
  // The file must exist and hold this program's schema (see schema.h).
  explicit DatabasePool(std::filesystem::path file);

  class Lease {
   public:
    Lease(DatabasePool& pool, std::unique_ptr<Database> db) : pool_(&pool), db_(std::move(db)) {}
    Lease(Lease&&) = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Database& operator*() { return *db_; }
    Database* operator->() { return db_.get(); }

   private:
    DatabasePool* pool_;
    std::unique_ptr<Database> db_;
  };

  Lease Acquire();
  const std::filesystem::path& file() const { return file_; }

 private:
  void Release(std::unique_ptr<Database> db);

  std::filesystem::path file_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Database>> idle_;
};

}  // namespace tarvo::service
