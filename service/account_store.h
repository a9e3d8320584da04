#pragma once
// Accounts and prepaid cards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database_pool.h"
#include "protocol/deployment.h"
#include "store_error.h"

namespace tarvo::service {

// What the service keeps of a password: salted hashes of the password itself and of the two keys
// a client derives from it with the deployment's words.
struct PasswordHashes {
  std::string password;
  std::string viewKey;
  std::string checkCode;
};
PasswordHashes HashPassword(std::string_view userName, std::string_view password,
                            const Deployment& deployment);

struct ContactDetails {
  std::string fullName, mobile, email, qq, address;
};

struct MachineIdentity {
  std::string sid, mac, name, os;
};

struct NewAccount {
  std::string name;
  PasswordHashes hashes;
  int64_t expiresAt = 0;
  bool freeTest = false;
  int maxConnections = 1;
  ContactDetails contact;
  MachineIdentity machine;
};

struct Account {
  int64_t id = 0;
  std::string name;
  PasswordHashes hashes;
  int64_t expiresAt = 0;
  bool freeTest = false;
  int maxConnections = 1;
};

enum class AccountStanding { Valid, Expired, FreeTestUsedUp };
AccountStanding StandingOf(const Account& account, int64_t now);

enum class TopUpResult { Ok, BadAccount, BadCard, CardExpired };

class AccountStore {
 public:
  explicit AccountStore(DatabasePool& pool) : pool_(pool) {}

  // False when the name is taken (letter case ignored).
  bool Create(const NewAccount& account, int64_t now);
  // The account of exactly this name.
  std::optional<Account> Find(std::string_view name);
  // The account when the name exists and the password matches its hash.
  std::optional<Account> Authenticate(std::string_view name, std::string_view password);

  // Operator and self-service changes; false when no account has the name.
  bool SetPassword(std::string_view name, const PasswordHashes& hashes);
  bool SetExpiry(std::string_view name, int64_t expiresAt);
  bool SetConnectionLimit(std::string_view name, int maxConnections);

  // A new unused card; raises StoreError when the number exists.
  void AddCard(std::string_view number, std::string_view password, int days, int64_t expiresAt);
  // Credits the card's days to the account (from now when it had expired) and makes a free-test
  // account a regular one. A card can be used once.
  TopUpResult TopUp(std::string_view name, std::string_view password, std::string_view cardNumber,
                    std::string_view cardPassword, int64_t now);

 private:
  DatabasePool& pool_;
};

}  // namespace tarvo::service
