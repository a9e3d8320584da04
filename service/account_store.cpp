/*
 * Keeps accounts and prepaid cards in a database reached through a pool, with each method
 * acquiring its own connection. Passwords are kept as salted hashes of the trimmed password and of
 * the two keys a client derives, so either key can be checked without the password. Find and
 * Authenticate read one row by exact name. Create and the Set methods report success by whether
 * exactly one row changed. TopUp checks the account and reads the card on one connection, then
 * claims the card and credits the account in a transaction on another.
 */
#include "account_store.h"

#include "account_keys.h"
#include "secret_hash.h"
#include "service_time.h"
#include "util/text.h"

namespace tarvo::service {

namespace {

// The name column ignores letter case (no two accounts differ only by it); look-ups match the
// exact name, as the keys a client derives depend on it.
constexpr const char* kSelectAccount =
    "SELECT id, name, password_hash, view_key_hash, check_code_hash, expires_at, free_test, "
    "max_connections "
    "FROM accounts WHERE name = ?1 AND name = ?1 COLLATE BINARY";

// Column positions follow the SELECT list of kSelectAccount, so a change to one needs the same
// change in the other.
Account ReadAccount(const Statement& row) {
  Account a;
  a.id = row.Int(0);
  a.name = row.Text(1);
  a.hashes = {row.Text(2), row.Text(3), row.Text(4)};
  a.expiresAt = row.Int(5);
  a.freeTest = row.Int(6) != 0;
  a.maxConnections = static_cast<int>(row.Int(7));
  return a;
}

}  // namespace

// The keys come from the untrimmed arguments, but DeriveAccountKeys trims them itself, so all
// three hashes belong to the same trimmed password that Authenticate later checks.
PasswordHashes HashPassword(std::string_view userName, std::string_view password,
                            const Deployment& deployment) {
  AccountKeys keys = DeriveAccountKeys(userName, password, deployment);
  return {HashSecret(Trim(password)), HashSecret(keys.viewStr), HashSecret(keys.checkCode)};
}

// An account is valid only while its expiry lies strictly after now. For example, with expiresAt
// 1000 and now 1000, a free-test account gives FreeTestUsedUp and any other account gives Expired.
AccountStanding StandingOf(const Account& account, int64_t now) {
  if (account.expiresAt > now) return AccountStanding::Valid;
  return account.freeTest ? AccountStanding::FreeTestUsedUp : AccountStanding::Expired;
}

bool AccountStore::Create(const NewAccount& account, int64_t now) {
  auto db = pool_.Acquire();
  Statement insert = db->Prepare(
      "INSERT INTO accounts (name, password_hash, view_key_hash, check_code_hash, expires_at, "
      "free_test, "
      "max_connections, created_at, full_name, mobile, email, qq, address, machine_sid, "
      "machine_mac, machine_name, "
      "machine_os) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, "
      "?17) "
      "ON CONFLICT (name) DO NOTHING");
  const ContactDetails& c = account.contact;
  const MachineIdentity& m = account.machine;
  insert.BindAll(account.name, account.hashes.password, account.hashes.viewKey,
                 account.hashes.checkCode, account.expiresAt, account.freeTest,
                 account.maxConnections, now, c.fullName, c.mobile, c.email, c.qq, c.address, m.sid,
                 m.mac, m.name, m.os);
  insert.Run();
  // When the name is taken, ON CONFLICT DO NOTHING leaves zero rows changed, so the caller gets
  // false rather than an error.
  return db->Changes() == 1;
}

std::optional<Account> AccountStore::Find(std::string_view name) {
  auto db = pool_.Acquire();
  Statement select = db->Prepare(kSelectAccount);
  select.Bind(1, name);
  // No row is found when the name differs in anything, letter case included.
  if (!select.Step()) return std::nullopt;
  return ReadAccount(select);
}

std::optional<Account> AccountStore::Authenticate(std::string_view name,
                                                  std::string_view password) {
  std::optional<Account> account = Find(name);
  // The password is trimmed here as HashPassword trimmed it. An unknown name and a wrong password
  // both give nullopt, so callers cannot tell the two apart.
  if (!account || !VerifySecret(Trim(password), account->hashes.password)) return std::nullopt;
  return account;
}

bool AccountStore::SetPassword(std::string_view name, const PasswordHashes& hashes) {
  auto db = pool_.Acquire();
  Statement update = db->Prepare(
      "UPDATE accounts SET password_hash = ?2, view_key_hash = ?3, check_code_hash = ?4 "
      "WHERE name = ?1 AND name = ?1 COLLATE BINARY");
  update.BindAll(name, hashes.password, hashes.viewKey, hashes.checkCode).Run();
  return db->Changes() == 1;
}

bool AccountStore::SetExpiry(std::string_view name, int64_t expiresAt) {
  auto db = pool_.Acquire();
  Statement update = db->Prepare(
      "UPDATE accounts SET expires_at = ?2 WHERE name = ?1 AND name = ?1 COLLATE BINARY");
  update.BindAll(name, expiresAt).Run();
  return db->Changes() == 1;
}

bool AccountStore::SetConnectionLimit(std::string_view name, int maxConnections) {
  auto db = pool_.Acquire();
  Statement update = db->Prepare(
      "UPDATE accounts SET max_connections = ?2 WHERE name = ?1 AND name = ?1 COLLATE BINARY");
  update.BindAll(name, maxConnections).Run();
  return db->Changes() == 1;
}

void AccountStore::AddCard(std::string_view number, std::string_view password, int days,
                           int64_t expiresAt) {
  std::string hash = HashSecret(password);
  auto db = pool_.Acquire();
  Statement insert = db->Prepare(
      "INSERT INTO cards (number, password_hash, days, expires_at) VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (number) DO NOTHING");
  insert.BindAll(number, hash, days, expiresAt).Run();
  // The conflict clause drops a duplicate insert silently, so the duplicate is only seen here, as
  // zero changed rows.
  if (db->Changes() != 1)
    throw StoreError("a card numbered " + std::string(number) + " exists already");
}

TopUpResult AccountStore::TopUp(std::string_view name, std::string_view password,
                                std::string_view cardNumber, std::string_view cardPassword,
                                int64_t now) {
  std::optional<Account> account = Authenticate(name, password);
  if (!account) return TopUpResult::BadAccount;

  std::string cardHash;
  int64_t days = 0, cardExpiresAt = 0;
  bool used = false;
  {
    // This connection goes back when the block ends, before the transaction below acquires one;
    // the card fields are copied out for that reason.
    auto db = pool_.Acquire();
    Statement card = db->Prepare(
        "SELECT password_hash, days, expires_at, used_at IS NOT NULL FROM cards WHERE number = ?1");
    card.Bind(1, cardNumber);
    if (!card.Step()) return TopUpResult::BadCard;
    cardHash = card.Text(0);
    days = card.Int(1);
    cardExpiresAt = card.Int(2);
    used = card.Int(3) != 0;
  }
  // The card's password is checked before anything about the card is told.
  if (!VerifySecret(cardPassword, cardHash) || used) return TopUpResult::BadCard;
  // Expiry is looked at only after the password check, so a wrong password on an expired card
  // still gives BadCard. A card whose expiry equals now counts as expired.
  if (cardExpiresAt <= now) return TopUpResult::CardExpired;

  auto db = pool_.Acquire();
  Transaction transaction(*db);
  Statement claim = db->Prepare(
      "UPDATE cards SET used_by = ?2, used_at = ?3 WHERE number = ?1 AND used_at IS NULL");
  claim.BindAll(cardNumber, account->id, now).Run();
  if (db->Changes() != 1) return TopUpResult::BadCard;  // used by a request that came first
  Statement credit = db->Prepare(
      "UPDATE accounts SET expires_at = MAX(expires_at, ?2) + ?3, free_test = 0 WHERE id = ?1");
  // Days are added to the later of the current expiry and now. For example, with expiresAt 500,
  // now 1000 and 30 days, the new expiry is 1000 + 30 days; an account that is still valid is
  // extended from its own expiry.
  credit.BindAll(account->id, now, days * kSecondsPerDay).Run();
  // The claim and the credit are committed together only after both updates have run.
  transaction.Commit();
  return TopUpResult::Ok;
}

}  // namespace tarvo::service
