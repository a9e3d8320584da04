#pragma once
// The status report `statusReport`: every 218 seconds while a link with service-issued
// credentials is up, the client tells the service which server it uses, the addresses on both
// ends, the connection identifier, the user, the traffic and the time online. The reply E means
// the account has more machines online than it may: the link is ended and the user told.
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "vpn/disconnect_sequence.h"
#include "vpn/link_context.h"

namespace tarvo {

class StatusReport {
 public:
  static constexpr int kReadTimeoutMs = 2000;

  StatusReport(LinkContext& link, DisconnectSequence& disconnect)
      : link_(link), disconnect_(disconnect) {}

  void ReportStatus();

  // The report's fields for the link's counters and client address, in the order sent.
  std::vector<FormField> ReportFields(uint32_t sentBytes, uint32_t receivedBytes,
                                      const std::string& clientIp);

 private:
  void EndLinkBeyondLimit();

  LinkContext& link_;
  DisconnectSequence& disconnect_;
};

}  // namespace tarvo
