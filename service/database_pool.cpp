#include "database_pool.h"

#include "schema.h"

namespace tarvo::service {

// Opening the first connection here makes a missing file or a wrong schema fail at construction
// rather than on the first request.
DatabasePool::DatabasePool(std::filesystem::path file) : file_(std::move(file)) {
  std::unique_ptr<Database> first = Database::Open(file_, false);
  RequireCurrentSchema(*first, file_);
  idle_.push_back(std::move(first));
}

// A moved-from Lease holds a null pointer, so only the lease that still owns the connection
// returns it.
DatabasePool::Lease::~Lease() {
  if (db_) pool_->Release(std::move(db_));
}

DatabasePool::Lease DatabasePool::Acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      std::unique_ptr<Database> db = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(db));
    }
  }
  // Opened outside the lock, so a slow open does not block threads returning connections.
  return Lease(*this, Database::Open(file_, false));
}

void DatabasePool::Release(std::unique_ptr<Database> db) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(db));
}

}  // namespace tarvo::service
