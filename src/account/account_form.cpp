/*
 * Matches an account endpoint's reply to its message entry and checks a trimmed user name.
 */
#include "account/account_form.h"

namespace tarvo {

// Entries are tried in order. A null reply never matches, so the catch-all is reached only as the
// fallback.
const ReplyMessage& MatchReply(const std::vector<ReplyMessage>& table, const std::string& reply) {
  for (const ReplyMessage& entry : table)
    if (entry.reply && reply == entry.reply) return entry;
  return table.back();
}

AccountNameCheck CheckAccountName(const std::string& trimmedName) {
  if (trimmedName.empty()) return {false, "The user name cannot be empty", "用户名不能为空"};
  if (!IsAsciiAlnum(trimmedName))
    return {false, "User name can only be letters and numbers or a combination of the two",
            "用户名只能为字母和数字或两者的组合"};
  return {true, "", ""};
}

}  // namespace tarvo
