#pragma once
#include <string>

// Paths of the account and line service, relative to "http://" + host.
namespace tarvo::endpoints {

inline constexpr const char* kBootstrap = "/sysadmin/useradmin/netchecktarvo199.php";
inline constexpr const char* kLogin = "/sysadmin/useradmin/userchecktarvo199.php";
inline constexpr const char* kLineList = "/sysadmin/useradmin/vpnlisttarvo199.php";
inline constexpr const char* kLineListRefresh = "/sysadmin/useradmin/flushvpnlisttarvo199.php";
inline constexpr const char* kRouteList = "/sysadmin/gameapi/routelisttarvo199.php";
inline constexpr const char* kHotGames = "/sysadmin/gameapi/hottarvo199.php";
inline constexpr const char* kGameList = "/sysadmin/gameapi/gamelisttarvo199.php";
inline constexpr const char* kCredentialQuery = "/sysadmin/useradmin/ipchecktarvo199.php";
inline constexpr const char* kStatusReport = "/sysadmin/useradmin/statuschecktarvo199.php";
inline constexpr const char* kExpiryCheck = "/sysadmin/useradmin/datechecktarvo199.php";
inline constexpr const char* kRegister = "/sysadmin/useradmin/user_self_new_savetarvo199.php";
inline constexpr const char* kTopUp = "/sysadmin/useradmin/reckon_new_savetarvo199.php";
inline constexpr const char* kPassword = "/sysadmin/useradmin/mypass_savetarvo199.php";

// Static pages.
inline constexpr const char* kBannerPage = "/tarvoclient199/top.htm";
inline constexpr const char* kMainBannerPage = "/tarvoclient199/maintop.htm";
inline constexpr const char* kNewsPage = "/tarvoclient199/news.htm";
inline constexpr const char* kAppPage = "/tarvoclient199/app.htm";
inline constexpr const char* kTutorialPage = "/tarvoclient199/help.htm";
inline constexpr const char* kFaqPage = "/tarvoclient199/qa.htm";
inline constexpr const char* kNoticePage = "/tarvoclient199/user.htm";
inline constexpr const char* kNoticeBoardPage = "/tarvoclient199/gg.htm";

// The endpoint's variant for an interface language: "_en" or "_tw" before ".php" for English or
// traditional Chinese; the path itself otherwise.
std::string LanguageVariant(const std::string& path, int langMode);

// Reply keywords of the account endpoints.
inline constexpr const char* kReplyError = "error";
inline constexpr const char* kReplyExpire = "expire";
inline constexpr const char* kReplyUseup = "useup";

}  // namespace tarvo::endpoints
