/*
 * Implements the Dialer interface over HelperConnection. Profiles live only in profiles_. A dial
 * sends the profile's server, a protocol word, the credentials and the default-route flag to the
 * helper, which returns a numeric link handle. links_ maps each handle dialled here to its profile
 * name. Every query goes through Ask, which answers only for handles in links_ and otherwise asks
 * the helper afresh each time. Server name lookups go to ServerLookups instead of the helper.
 */
#include "platform/helper_client/helper_dialer.h"

#include <iostream>

#include "platform/link_profile_checks.h"

namespace tarvo {
namespace {

// The failure a refused dial shows: the helper's reason goes to the log.
DialError DialRefusal(const HelperCallError& error) {
  std::cerr << "tarvo: the helper did not dial: " << error.what() << "\n";
  // An argument the helper refused shows as an invalid profile. Every other error, including a bus
  // or helper that cannot be reached, shows as programs unavailable.
  return error.InvalidArgument() ? DialError::InvalidProfile : DialError::ProgramsUnavailable;
}

bool IsUp(const HelperLinkState& link) {
  return link.state.phase == LinkPhase::Up;
}

}  // namespace

HelperDialer::HelperDialer(HelperConnection& helper, Scheduler* scheduler)
    : helper_(helper), lookups_(scheduler) {}

HelperDialer::~HelperDialer() = default;

DialError HelperDialer::SaveProfile(const std::string& name, const LinkProfile& profile) {
  // The name and the profile are both checked before storing; a name already present is
  // overwritten, not refused.
  if (!IsProfileName(name)) return DialError::InvalidName;
  if (DialError error = CheckLinkProfile(profile); error != DialError::None) return error;
  profiles_[name] = profile;
  return DialError::None;
}

std::optional<LinkProfile> HelperDialer::LoadProfile(const std::string& name) {
  auto found = profiles_.find(name);
  if (found == profiles_.end()) return std::nullopt;
  LinkProfile profile = found->second;
  // The copy handed back has its password cleared, so the stored password leaves this object only
  // through Dial.
  profile.password.clear();
  return profile;
}

DialError HelperDialer::DeleteProfile(const std::string& name) {
  return profiles_.erase(name) ? DialError::None : DialError::NoSuchProfile;
}

DialError HelperDialer::Dial(const std::string& profileName, LinkId& link) {
  auto found = profiles_.find(profileName);
  if (found == profiles_.end()) return DialError::NoSuchProfile;
  const LinkProfile& profile = found->second;
  try {
    // Any protocol other than L2tp is sent as "pptp".
    const uint32_t id =
        helper_.Connect(profile.server, profile.protocol == TunnelProtocol::L2tp ? "l2tp" : "pptp",
                        profile.userName, profile.password, profile.defaultRoute);
    link = id;
    // These are recorded only after the helper accepted the dial; a refused dial leaves links_ and
    // lastDialled_ as they were.
    links_[id] = profileName;
    lastDialled_ = id;
    return DialError::None;
  } catch (const HelperCallError& error) {
    return DialRefusal(error);
  }
}

std::optional<HelperLinkState> HelperDialer::Ask(LinkId link) {
  // A handle not dialled here, or already hung up, is never sent to the helper.
  if (!links_.count(link)) return std::nullopt;
  try {
    return helper_.LinkState(static_cast<uint32_t>(link));
  } catch (const HelperCallError& error) {
    // NoSuchLink is not logged. Any error yields nullopt, which State turns into a default
    // LinkState.
    if (!error.NoSuchLink())
      std::cerr << "tarvo: the helper's link state: " << error.what() << "\n";
    return std::nullopt;
  }
}

LinkState HelperDialer::State(LinkId link) {
  std::optional<HelperLinkState> known = Ask(link);
  if (!known) return {};
  return known->state;
}

std::string HelperDialer::CredentialsLocation(const std::string&) {
  return "the memory of this process and of tarvo-helper";
}

LinkId HelperDialer::LastDialledLink() const {
  // lastDialled_ is not reset on hang-up; checking links_ makes this read 0 once that link is
  // forgotten.
  return links_.count(lastDialled_) ? lastDialled_ : 0;
}

std::string HelperDialer::LinkInterface(LinkId link) {
  std::optional<HelperLinkState> known = Ask(link);
  // A link in any phase but Up gives an empty interface.
  return known && IsUp(*known) ? known->interfaceName : "";
}

std::optional<LinkAddresses> HelperDialer::Addresses(LinkId link) {
  std::optional<HelperLinkState> known = Ask(link);
  // A link that is up but reports no client address still gives nullopt.
  if (!known || !IsUp(*known) || known->clientAddress.empty()) return std::nullopt;
  return LinkAddresses{known->clientAddress, known->serverAddress};
}

DialError HelperDialer::HangUp(LinkId link, std::chrono::milliseconds, bool) {
  // The helper hangs up and waits for the link to go; from here the link is not known.
  auto found = links_.find(link);
  // An unknown handle counts as already hung up: None is returned without calling the helper. The
  // wait and timer arguments are not used.
  if (found == links_.end()) return DialError::None;
  // The handle is forgotten before the helper is told, so even a failed Disconnect leaves the link
  // unknown here and None is returned.
  links_.erase(found);
  try {
    helper_.Disconnect(static_cast<uint32_t>(link));
  } catch (const HelperCallError& error) {
    if (!error.NoSuchLink()) std::cerr << "tarvo: the helper's hang-up: " << error.what() << "\n";
  }
  return DialError::None;
}

std::optional<ActiveLink> HelperDialer::FirstActiveLink() {
  // Walks the links in handle order, making one helper call per link, until one is in a phase
  // other than Ended, Failed or Unknown. A link still preparing or authenticating counts as
  // active.
  for (const auto& [link, profileName] : links_) {
    std::optional<HelperLinkState> known = Ask(link);
    if (!known) continue;
    const LinkPhase phase = known->state.phase;
    if (phase == LinkPhase::Ended || phase == LinkPhase::Failed || phase == LinkPhase::Unknown)
      continue;
    return ActiveLink{profileName, link};
  }
  return std::nullopt;
}

void HelperDialer::LookUpServer(const std::string& server, ServerLookupDone done) {
  lookups_.LookUp(server, std::move(done));
}

std::optional<LinkTraffic> HelperDialer::Traffic(LinkId link) {
  std::optional<HelperLinkState> known = Ask(link);
  // Counters are reported only while the link is Up.
  if (!known || !IsUp(*known)) return std::nullopt;
  return LinkTraffic{known->bytesSent, known->bytesReceived};
}

}  // namespace tarvo
