/*
 * Builds the user-facing texts of a link: dial-state names, the traffic and online-time line, dial
 * error lines with their numbers and reasons, and the multi-line advice for a failed phone-book
 * entry. Error numbers come from one table. Reasons come from a smaller table where one reason may
 * cover two errors, and every other error gets a generic reason. Texts with two languages are
 * picked by PickText from the interface language.
 */
#include "vpn/link_texts.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/dialer.h"
#include "protocol/texts.h"
#include "session/session.h"

namespace tarvo {

namespace {

// Decimal kilobytes: 1000 bytes, not 1024.
constexpr uint32_t kBytesPerKiloByte = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kHoursPerDay = 24;

// A blank line between advice lines.
constexpr const char* kLineSeparator = "\r\n\r\n";

// The numbers of the failures, as users have always seen them in messages.
constexpr std::pair<DialError, int> kDialErrorNumbers[] = {
    {DialError::None, 0},
    {DialError::InvalidProfile, 87},
    {DialError::InvalidName, 123},
    {DialError::ProfileExists, 183},
    {DialError::NoSuchLink, 601},
    {DialError::LinkClosed, 619},
    {DialError::CannotWriteProfile, 621},
    {DialError::NoSuchProfile, 623},
    {DialError::HungUpHere, 631},
    {DialError::ProgramsUnavailable, 633},
    {DialError::AuthenticationRefused, 691},
    {DialError::NoProtocols, 720},
    {DialError::NoAddressYet, 730},
    {DialError::LoopbackDetected, 737},
    {DialError::AlreadyDialling, 756},
    {DialError::ServerUnreachable, 800},
    {DialError::ServerNameNotResolved, 868},
    {DialError::ServerNotAuthenticated, 930},
    // This client's own, outside the numbers of the dial-up errors.
    {DialError::CredentialsMissing, 20001},
    {DialError::RuntimeFolderTooLong, 20002},
    {DialError::Other, 20003},
};

// Two slots let one reason cover two errors; None marks the unused slot.
struct ErrorReason {
  std::array<DialError, 2> errors;  // None = unused slot
  const char* english;
  const char* chinese;
};

// Reasons of the dial failures users meet most; every other failure gets the generic reason.
constexpr ErrorReason kErrorReasons[] = {
    {{DialError::ServerNotAuthenticated, DialError::None},
     "cannot be authenticated",
     "服务器无法进行身份验证"},
    {{DialError::AuthenticationRefused, DialError::None},
     "Username or password cannot be verified",
     "用户名和密码无法验证"},
    {{DialError::LinkClosed, DialError::ServerUnreachable},
     "May your network to limit or the line fault",
     "可能您的网络有限制或此线路存在故障"},
    {{DialError::AlreadyDialling, DialError::ProgramsUnavailable},
     "System fault, please open the client or restart the computer",
     "系统故障，请重新打开客户端或重新启动电脑"},
};
constexpr const char* kGenericReasonEnglish = "Unable to connect, please replace the line";
constexpr const char* kGenericReasonChinese = "无法连接，请更换线路";

struct TextPair {
  const char* english;
  const char* chinese;
};

constexpr TextPair kEntryFailureLines[] = {
    {"Unable to establish a connection, please try one or more of the following operation:",
     "无法建立连接，请您尝试以下其中一种或多种操作:"},
    {"1、Your computer is the first use of L2TP protocol to login, please reboot your computer.",
     "1、您的电脑是第一次使用模式二登录，请您重新启动电脑即可"},
    {"2、The window7 system, the need to close the client, then right click the client file "
     "select run as Administrator",
     "2、window7系统，需关闭客户端，再以右键单击客户端文件选择以管理员身份运行"},
    {"3、Open computer control panel -> open administrative tools -> Open Service -> Telephony "
     "and server is set to automatic and start",
     "3、打开电脑控制面板-->打开管理工具--->打开服务--->把Telephony及server设为自动并启动"},
    {"4、find out c:\\windows\\system32\\logfiles\\wmi\\RTbackup,right key and add SYSTEM to full "
     "control,exit and relogin",
     "4、找到c:\\windows\\system32\\logfiles\\wmi\\RTbackup,右键调出他的属性再选择\"安全\","
     "添加SYSTEM并把它的权限中的完全控制给选上,确定后退出,重起一下即可"},
    {"5、Add this program to a firewall or antivirus software (such as 360) in the trust program",
     "5、把此程序加入防火墙或防病毒类软件(如360安全卫士)的信任程序中"},
    {"6、To reopen the client software", "6、关闭客户端后重新打开"},
};

// %02lld pads to at least two digits: 5 gives "05", while larger values keep all their digits.
std::string TwoDigits(int64_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
  return text;
}

}  // namespace

int DialErrorNumber(DialError error) {
  for (const auto& [known, number] : kDialErrorNumbers)
    if (known == error) return number;
  // An error missing from the table gets the last entry's number, that of DialError::Other.
  return kDialErrorNumbers[std::size(kDialErrorNumbers) - 1].second;
}

std::string LinkStateText(const LinkState& state) {
  switch (state.phase) {
    case LinkPhase::Preparing:
      return "Opening the port...";
    case LinkPhase::Reaching:
      return "Connecting to the server...";
    case LinkPhase::Authenticating:
      return "Verifying user name and password...";
    case LinkPhase::Up:
      return "Connected/Online";
    case LinkPhase::Ended:
      return "Disconnected";
    case LinkPhase::Failed:
      // Failed shows the error's description; Unknown, and any phase not listed, end in "No
      // connection".
      return DescribeDialError(state.failure);
    case LinkPhase::Unknown:
      break;
  }
  return "No connection";
}

uint64_t KiloBytes(uint32_t bytes) {
  uint64_t whole = bytes / kBytesPerKiloByte;
  uint32_t rest = bytes % kBytesPerKiloByte;
  constexpr uint32_t kHalf = kBytesPerKiloByte / 2;
  // Rounds half to even: 1500 bytes is 1 with rest 500, and since 1 is odd it becomes 2; 2500
  // stays 2; 1501 becomes 2.
  if (rest > kHalf || (rest == kHalf && whole % 2 == 1)) ++whole;
  return whole;
}

std::string OnlineTimeText(std::chrono::milliseconds online) {
  int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(online).count();
  // A negative duration shows as 00:00:00.
  if (seconds < 0) seconds = 0;
  // Hours wrap at 24: 90061 s (25 h 1 min 1 s) gives "01:01:01".
  int64_t hours = seconds / kSecondsPerHour % kHoursPerDay;
  int64_t minutes = seconds / kSecondsPerMinute % kSecondsPerMinute;
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds % kSecondsPerMinute);
}

std::string TrafficText(int langMode, uint32_t sentBytes, uint32_t receivedBytes,
                        std::chrono::milliseconds online) {
  // In English, 1500 bytes sent, 2500 received and 61 s online give "Data:2KB/2KB  Time:00:01:01".
  std::string amounts = std::to_string(KiloBytes(sentBytes)) + "KB/" +
                        std::to_string(KiloBytes(receivedBytes)) + "KB";
  return PickText(langMode, "Data:", "已加速:") + amounts +
         PickText(langMode, "  Time:", "  在线时间:") + OnlineTimeText(online);
}

// The error's number, a dash, then the caller's text.
std::string DialStartErrorText(int langMode, DialError error, const std::string& errorText) {
  return PickText(langMode, "Error cole:", "错误代码") + std::to_string(DialErrorNumber(error)) +
         "-" + errorText;
}

std::string DialErrorText(int langMode, DialError error) {
  const char* english = kGenericReasonEnglish;
  const char* chinese = kGenericReasonChinese;
  for (const ErrorReason& reason : kErrorReasons) {
    // The None check keeps an unused slot from matching, and the first matching reason wins.
    // ServerUnreachable gives "Error:800 May your network to limit or the line fault" in English.
    if (reason.errors[0] == error ||
        (reason.errors[1] != DialError::None && reason.errors[1] == error)) {
      english = reason.english;
      chinese = reason.chinese;
      break;
    }
  }
  return PickText(langMode, "Error:", "错误：") + std::to_string(DialErrorNumber(error)) + " " +
         PickText(langMode, english, chinese);
}

std::string EntryFailureMessage(int langMode) {
  std::string message;
  for (const TextPair& line : kEntryFailureLines) {
    // The separator goes only between lines.
    if (!message.empty()) message += kLineSeparator;
    message += PickText(langMode, line.english, line.chinese);
  }
  return message;
}

}  // namespace tarvo
