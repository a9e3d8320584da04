#pragma once
// Everything the service stores, in one SQLite file shared by the server's threads (and by
// more than one server process, if the operator runs several).
#include <filesystem>

#include "account_store.h"
#include "catalogue_store.h"
#include "connection_store.h"
#include "database_pool.h"
#include "operator_settings.h"

namespace tarvo::service {

class ServiceDatabase {
 public:
  // The file must exist with this program's schema (CreateDatabase makes one).
  explicit ServiceDatabase(const std::filesystem::path& file)
      : pool_(file), accounts_(pool_), catalogue_(pool_), connections_(pool_), settings_(pool_) {}

  AccountStore& accounts() { return accounts_; }
  CatalogueStore& catalogue() { return catalogue_; }
  ConnectionStore& connections() { return connections_; }
  OperatorSettings& settings() { return settings_; }

 private:
  DatabasePool pool_;
  AccountStore accounts_;
  CatalogueStore catalogue_;
  ConnectionStore connections_;
  OperatorSettings settings_;
};

}  // namespace tarvo::service
