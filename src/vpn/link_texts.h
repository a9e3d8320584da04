#pragma once
// Texts of the connection engine that carry numbers or several parts: the dial error texts with
// the numbers users know them by, the texts of a link's phases, the traffic and online-time text
// of the data label, and the message shown when the profile cannot be written. Each is an (English,
// simplified Chinese) pair picked by LangMode; numbers, user names and texts from the service are
// never converted.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/dialer.h"

namespace tarvo {

// The number a failure is shown with in messages ("Error:691 ..."): 691 for a refused user name
// or password, 800 for a server that did not answer, 619 for a link closed before it came up,
// and so on; the numbers users and the service's support have always known them by.
int DialErrorNumber(DialError error);

// A link's phase as one line: "Connected/Online", "Connecting to the server...", ...; a failed
// dial reads as DescribeDialError's text of its failure.
std::string LinkStateText(const LinkState& state);

// Bytes as whole kilobytes: bytes / 1000 rounded half to even (1499 -> 1, 1500 -> 2, 2500 -> 2).
uint64_t KiloBytes(uint32_t bytes);

// "hh:mm:ss" of a duration, the hours counting only the day part (25 hours read 01:00:00).
// A negative duration (the clock was set back) reads 00:00:00.
std::string OnlineTimeText(std::chrono::milliseconds online);

// "Data:1KB/2KB  Time:01:02:03" / "已加速:1KB/2KB  在线时间:01:02:03".
std::string TrafficText(int langMode, uint32_t sentBytes, uint32_t receivedBytes,
                        std::chrono::milliseconds online);

// The text of a dial that did not start: "Error cole:" n "-" s / "错误代码" n "-" s, where n is
// the failure's number and s the dial-up layer's text of it.
std::string DialStartErrorText(int langMode, DialError error, const std::string& errorText);

// The text of a dial that failed: "Error:" n " " t / "错误：" n " " t, t by the failure.
std::string DialErrorText(int langMode, DialError error);

// The seven lines shown when the entry or its credentials cannot be written, joined by
// CR LF CR LF.
std::string EntryFailureMessage(int langMode);

}  // namespace tarvo
