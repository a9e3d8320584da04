/*
 * Checks the text and stamp helpers the link monitors draw on: kilobyte rounding, the online-time
 * clock, the traffic line in each language, the fixed number and message of each dial failure, the
 * link state lines, the entry failure help text, and the entry-name and unique-id stamps built
 * from a local moment. Each test feeds fixed inputs and compares exact strings. Traditional
 * Chinese is always checked as ToTraditional of the Simplified text rather than spelled out. The
 * time-zone test changes TZ for the process and sets it back to UTC before its other checks.
 */
#include "vpn/link_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "session/session.h"
#include "util/chinese.h"
#include "vpn/link_stamps.h"

namespace tarvo {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// KiloBytes divides by 1000 and rounds a half to the even neighbour: 500 gives 0, 1500 gives 2,
// 2500 gives 2 and 3500 gives 4, while 4294967295 gives 4294967.
TEST(LinkTextsTest, KiloBytesRoundHalfToEvenOverTheWholeUnsignedRange) {
  struct Case {
    uint32_t bytes;
    uint64_t kiloBytes;
  };
  for (Case c : {Case{0, 0}, Case{499, 0}, Case{500, 0}, Case{501, 1}, Case{1499, 1}, Case{1500, 2},
                 Case{2500, 2}, Case{3500, 4}, Case{2147483647u, 2147484},
                 Case{2147483648u, 2147484}, Case{4294967295u, 4294967}})
    EXPECT_EQ(KiloBytes(c.bytes), c.kiloBytes) << c.bytes;
}

TEST(LinkTextsTest, OnlineTimeShowsTheDayPartOnly) {
  struct Case {
    milliseconds online;
    const char* text;
  };
  // Only the time within the current day is shown, cut to whole seconds: 59999 ms reads 00:00:59,
  // 24 h wraps to 00:00:00, 25 h reads 01:00:00, and a negative span reads as zero.
  for (Case c :
       {Case{milliseconds(0), "00:00:00"}, Case{hours(1) + minutes(2) + seconds(3), "01:02:03"},
        Case{milliseconds(59999), "00:00:59"},
        Case{hours(23) + minutes(59) + seconds(59), "23:59:59"}, Case{hours(24), "00:00:00"},
        Case{hours(25), "01:00:00"}, Case{milliseconds(-5000), "00:00:00"}})
    EXPECT_EQ(OnlineTimeText(c.online), c.text) << c.online.count();
}

TEST(LinkTextsTest, TrafficTextInEachLanguage) {
  milliseconds online = hours(1) + minutes(2) + seconds(3);
  EXPECT_EQ(TrafficText(kLangEnglish, 1499, 2500, online), "Data:1KB/2KB  Time:01:02:03");
  EXPECT_EQ(TrafficText(kLangSimplified, 1499, 2500, online), "已加速:1KB/2KB  在线时间:01:02:03");
  // The Traditional line converts only the two labels; the figures stay as they are.
  EXPECT_EQ(TrafficText(kLangTraditional, 1499, 2500, online),
            ToTraditional("已加速:") + "1KB/2KB" + ToTraditional("  在线时间:") + "01:02:03");
}

// Every failure keeps the number users and support have always known it by.
TEST(LinkTextsTest, EachFailureHasItsOwnNumber) {
  // The numbers from 20001 up belong to the last three kinds, and DialError::None maps to 0.
  const std::pair<DialError, int> numbers[] = {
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
      {DialError::CredentialsMissing, 20001},
      {DialError::RuntimeFolderTooLong, 20002},
      {DialError::Other, 20003},
  };
  // DescribeDialError names the failing kind in the failure message.
  for (const auto& [failure, number] : numbers)
    EXPECT_EQ(DialErrorNumber(failure), number) << DescribeDialError(failure);
}

TEST(LinkTextsTest, LinkStatesReadAsOneLine) {
  EXPECT_EQ(LinkStateText({LinkPhase::Preparing}), "Opening the port...");
  EXPECT_EQ(LinkStateText({LinkPhase::Reaching}), "Connecting to the server...");
  EXPECT_EQ(LinkStateText({LinkPhase::Authenticating}), "Verifying user name and password...");
  EXPECT_EQ(LinkStateText({LinkPhase::Up}), "Connected/Online");
  EXPECT_EQ(LinkStateText({LinkPhase::Ended}), "Disconnected");
  EXPECT_EQ(LinkStateText({LinkPhase::Unknown}), "No connection");
  // A failed phase is described by its error rather than by the phase alone.
  EXPECT_EQ(LinkStateText({LinkPhase::Failed, DialError::AuthenticationRefused}),
            "The server refused the user name or password.");
}

TEST(LinkTextsTest, DialErrorTextsByNumber) {
  struct Case {
    DialError error;
    const char* english;
    const char* chinese;
  };
  // Several numbers share one text, such as 619 and 800, or 720, 737, 631 and 20003; only the
  // number at the front tells them apart.
  const Case cases[] = {
      {DialError::ServerNotAuthenticated, "Error:930 cannot be authenticated",
       "错误：930 服务器无法进行身份验证"},
      {DialError::AuthenticationRefused, "Error:691 Username or password cannot be verified",
       "错误：691 用户名和密码无法验证"},
      {DialError::LinkClosed, "Error:619 May your network to limit or the line fault",
       "错误：619 可能您的网络有限制或此线路存在故障"},
      {DialError::ServerUnreachable, "Error:800 May your network to limit or the line fault",
       "错误：800 可能您的网络有限制或此线路存在故障"},
      {DialError::AlreadyDialling,
       "Error:756 System fault, please open the client or restart the computer",
       "错误：756 系统故障，请重新打开客户端或重新启动电脑"},
      {DialError::ProgramsUnavailable,
       "Error:633 System fault, please open the client or restart the computer",
       "错误：633 系统故障，请重新打开客户端或重新启动电脑"},
      {DialError::NoProtocols, "Error:720 Unable to connect, please replace the line",
       "错误：720 无法连接，请更换线路"},
      {DialError::LoopbackDetected, "Error:737 Unable to connect, please replace the line",
       "错误：737 无法连接，请更换线路"},
      {DialError::HungUpHere, "Error:631 Unable to connect, please replace the line",
       "错误：631 无法连接，请更换线路"},
      {DialError::Other, "Error:20003 Unable to connect, please replace the line",
       "错误：20003 无法连接，请更换线路"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialErrorText(kLangEnglish, c.error), c.english);
    EXPECT_EQ(DialErrorText(kLangSimplified, c.error), c.chinese);
    // The Traditional text is the whole Simplified text, number included, passed through
    // ToTraditional.
    EXPECT_EQ(DialErrorText(kLangTraditional, c.error), ToTraditional(c.chinese));
  }
}

TEST(LinkTextsTest, DialStartErrorKeepsTheNumberAndTheDialersText) {
  const DialError noProfile = DialError::NoSuchProfile;
  // The start error joins the number and the dialer's own text with a hyphen and leaves that text
  // unconverted in every language.
  EXPECT_EQ(DialStartErrorText(kLangEnglish, noProfile, "no entry"), "Error cole:623-no entry");
  EXPECT_EQ(DialStartErrorText(kLangSimplified, noProfile, "no entry"), "错误代码623-no entry");
  EXPECT_EQ(DialStartErrorText(kLangTraditional, noProfile, "no entry"),
            ToTraditional("错误代码") + "623-no entry");
}

TEST(LinkTextsTest, EntryFailureMessageHasSevenLinesWithAnEmptyLineBetween) {
  std::string english = EntryFailureMessage(kLangEnglish);
  EXPECT_EQ(english.rfind("Unable to establish a connection, please try one or more of the "
                          "following operation:\r\n\r\n1、Your computer",
                          0),
            0u);
  EXPECT_NE(english.find("\r\n\r\n6、To reopen the client software"), std::string::npos);
  // Counts blank-line separators by searching again from one past each hit; six separators make
  // seven paragraphs.
  std::size_t separators = 0;
  for (std::size_t at = english.find("\r\n\r\n"); at != std::string::npos;
       at = english.find("\r\n\r\n", at + 1))
    ++separators;
  EXPECT_EQ(separators, 6u);

  std::string chinese = EntryFailureMessage(kLangSimplified);
  EXPECT_NE(
      chinese.find("RTbackup,右键调出他的属性再选择\"安全\",添加SYSTEM并把它的权限中的完全控制"
                   "给选上,确定后退出,重起一下即可\r\n\r\n5、"),
      std::string::npos);
  EXPECT_EQ(EntryFailureMessage(kLangTraditional), ToTraditional(chinese));
}

TEST(LinkStampsTest, EntryNameAndIdentifierFromTheLocalClock) {
  struct Case {
    LocalMoment moment;
    const char* entryName;
  };
  // The stamp is a two-digit month and day, then hour, minute, second and millisecond with no
  // padding, so the year never shows, two rows differing only in year agree, and an hour of 10 or
  // a millisecond of 100 lengthens it.
  const Case cases[] = {
      {{2026, 3, 5, 7, 8, 9, 45}, "030578945"},
      {{2014, 3, 5, 7, 8, 9, 45}, "030578945"},
      {{2026, 12, 31, 23, 59, 59, 999}, "1231235959999"},
      {{2026, 1, 1, 0, 0, 0, 0}, "010100000"},
      {{2026, 1, 1, 0, 0, 0, 5}, "010100005"},
      {{2026, 1, 1, 10, 0, 0, 100}, "01011000100"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialEntryNameStamp(c.moment), c.entryName);
    // The unique id puts the year before the entry stamp and the given random digits after it.
    EXPECT_EQ(UniqueIdStamp(c.moment, "12345678"),
              std::to_string(c.moment.year) + c.entryName + "12345678");
  }
}

TEST(LinkStampsTest, LocalMomentFollowsTheTimeZoneAndRandomDigitsAreDigits) {
  ::setenv("TZ", "Asia/Shanghai", 1);  // UTC+8 all year
  ::tzset();
  using namespace std::chrono;
  // 23:08:09.045 UTC falls at 07:08:09.045 on the next local day at UTC+8, which is what the stamp
  // must show.
  auto moment =
      sys_days{year{2026} / March / 4} + hours{23} + minutes{8} + seconds{9} + milliseconds{45};
  EXPECT_EQ(DialEntryNameStamp(LocalMomentOf(moment)), "030578945");
  EXPECT_EQ(LocalMomentOf(moment).year, 2026);
  ::setenv("TZ", "UTC", 1);
  ::tzset();

  // kUniqueIdRandomDigits is expected to be eight, and every character must be a decimal digit.
  std::string digits = RandomDigits(kUniqueIdRandomDigits);
  ASSERT_EQ(digits.size(), 8u);
  for (char c : digits) EXPECT_TRUE(c >= '0' && c <= '9');
}

}  // namespace
}  // namespace tarvo
