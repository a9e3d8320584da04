/*
 * Asks the polkit authority on the system bus whether a bus client may take an action, through a
 * proxy built once when the object is constructed. Any D-Bus error during the call, a timeout
 * included, is a refusal.
 */
#include "helper/polkit_authority.h"

#include <map>

#include <sdbus-c++/sdbus-c++.h>

namespace tarvo::helper {
namespace {

constexpr char kAuthorityName[] = "org.freedesktop.PolicyKit1";
constexpr char kAuthorityPath[] = "/org/freedesktop/PolicyKit1/Authority";
constexpr char kAuthorityInterface[] = "org.freedesktop.PolicyKit1.Authority";
// Flag bit passed to CheckAuthorization; set, it lets polkit ask the caller's agent for
// authentication instead of refusing outright.
constexpr uint32_t kAllowUserInteraction = 1;
// An administrator typing a password at the agent's prompt takes a while.
constexpr auto kAnswerTimeout = std::chrono::seconds(120);

}  // namespace

PolkitAuthority::PolkitAuthority()
    : connection_(sdbus::createSystemBusConnection()),
      authority_(sdbus::createProxy(*connection_, kAuthorityName, kAuthorityPath)) {
  authority_->finishRegistration();
}

PolkitAuthority::~PolkitAuthority() = default;

bool PolkitAuthority::Allows(const std::string& caller, const std::string& action) {
  using Subject = sdbus::Struct<std::string, std::map<std::string, sdbus::Variant>>;
  using Answer = sdbus::Struct<bool, bool, std::map<std::string, std::string>>;
  // The caller is named by its bus name, so polkit resolves the process itself.
  Subject subject{"system-bus-name", {{"name", sdbus::Variant(caller)}}};
  try {
    Answer answer;
    // Arguments in order: subject, action id, empty details, flags, and an empty cancellation id.
    authority_->callMethod("CheckAuthorization")
        .onInterface(kAuthorityInterface)
        .withTimeout(kAnswerTimeout)
        .withArguments(subject, action, std::map<std::string, std::string>{}, kAllowUserInteraction,
                       std::string())
        .storeResultsTo(answer);
    // Only the first field, whether the action is authorized, decides; the other two are ignored.
    return answer.get<0>();
  } catch (const sdbus::Error&) {
    return false;
  }
}

}  // namespace tarvo::helper
