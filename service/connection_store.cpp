/*
 * Records live-link reports and enforces each account's link limit, using rows keyed by account
 * and connection identifier. Report purges stale rows, upserts the report, ranks the link by rowid
 * among the account's remaining rows, and deletes it again when the rank exceeds the limit. The
 * read methods count rows whose last report falls within the same stale window that Report purges
 * by.
 */
#include "connection_store.h"

namespace tarvo::service {

bool ConnectionStore::Report(const ConnectionReport& report, int64_t now, int64_t staleSeconds) {
  auto db = pool_.Acquire();
  Transaction transaction(*db);
  // Stale rows are deleted first, so they neither count as earlier links nor hold a place within
  // the limit.
  db->Prepare("DELETE FROM connections WHERE last_seen < ?1").Bind(1, now - staleSeconds).Run();
  {
    // ?7 fills both first_seen and last_seen for a new row. The update branch leaves first_seen
    // and the rowid alone, so a repeat report keeps the link's place in line.
    Statement upsert = db->Prepare(
        "INSERT INTO connections (account_id, unique_id, server_ip, client_ip, peer_ip, "
        "reported_from, first_seen, "
        "last_seen, sent_bytes, received_bytes, online_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, "
        "?8, ?9, ?10) "
        "ON CONFLICT (account_id, unique_id) DO UPDATE SET server_ip = excluded.server_ip, "
        "client_ip = excluded.client_ip, peer_ip = excluded.peer_ip, reported_from = "
        "excluded.reported_from, "
        "last_seen = excluded.last_seen, sent_bytes = excluded.sent_bytes, "
        "received_bytes = excluded.received_bytes, online_ms = excluded.online_ms");
    upsert.BindAll(report.accountId, report.uniqueId, report.serverIp, report.clientIp,
                   report.peerIp, report.reportedFrom, now, report.sentBytes, report.receivedBytes,
                   report.onlineMs);
    upsert.Run();
  }
  int64_t rank = 0;
  {
    // Links of the account that arrived before this one. A new row's rowid is above every live
    // row's and the write lock orders the writes, so rowids follow arrival; first_seen does not
    // (each request reads the clock before it waits for the lock).
    Statement earlier = db->Prepare(
        "SELECT COUNT(*) FROM connections c, connections me WHERE me.account_id = ?1 AND "
        "me.unique_id = ?2 AND c.account_id = ?1 AND c.rowid < me.rowid");
    earlier.BindAll(report.accountId, report.uniqueId);
    // COUNT(*) always returns a row, and the +1 makes the first link rank 1. For example, with a
    // limit of 2 and links A, B, C arriving in that order, C has two earlier rows, ranks 3 and is
    // deleted. Once A goes stale and is purged, C's next report inserts a new row that ranks 2 and
    // is allowed.
    rank = earlier.Step() ? earlier.Int(0) + 1 : 1;
  }
  // A maxConnections of 0 or less refuses every link.
  bool allowed = rank <= report.maxConnections;
  if (!allowed) {
    Statement forget =
        db->Prepare("DELETE FROM connections WHERE account_id = ?1 AND unique_id = ?2");
    forget.BindAll(report.accountId, report.uniqueId).Run();
  }
  transaction.Commit();
  return allowed;
}

// Counts are keyed by server_ip exactly as clients reported it; a server with no live rows has no
// entry rather than a 0.
std::map<std::string, int> ConnectionStore::LiveLinksByServer(int64_t now, int64_t staleSeconds) {
  auto db = pool_.Acquire();
  Statement select = db->Prepare(
      "SELECT server_ip, COUNT(*) FROM connections WHERE last_seen >= ?1 GROUP BY server_ip");
  select.Bind(1, now - staleSeconds);
  std::map<std::string, int> counts;
  while (select.Step()) counts[select.Text(0)] = static_cast<int>(select.Int(1));
  return counts;
}

int ConnectionStore::LiveLinks(int64_t accountId, int64_t now, int64_t staleSeconds) {
  auto db = pool_.Acquire();
  Statement select =
      db->Prepare("SELECT COUNT(*) FROM connections WHERE account_id = ?1 AND last_seen >= ?2");
  select.BindAll(accountId, now - staleSeconds);
  return select.Step() ? static_cast<int>(select.Int(0)) : 0;
}

}  // namespace tarvo::service
