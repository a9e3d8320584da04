#pragma once
// Texts of the connection engine that carry numbers or several parts: the dial error texts, the
// traffic and online-time text of the data label, and the message shown when the phone-book
// entry cannot be written. Each is an (English, simplified Chinese) pair picked by LangMode;
// numbers, user names and texts from the service are never converted.
#include <chrono>
#include <cstdint>
#include <string>

namespace tarvo {

// Bytes as whole kilobytes: bytes / 1000 rounded half to even (1499 -> 1, 1500 -> 2, 2500 -> 2).
uint64_t KiloBytes(uint32_t bytes);

// "hh:mm:ss" of a duration, the hours counting only the day part (25 hours read 01:00:00).
// A negative duration (the clock was set back) reads 00:00:00.
std::string OnlineTimeText(std::chrono::milliseconds online);

// "Data:1KB/2KB  Time:01:02:03" / "已加速:1KB/2KB  在线时间:01:02:03".
std::string TrafficText(int langMode, uint32_t sentBytes, uint32_t receivedBytes,
                        std::chrono::milliseconds online);

// The text of a dial that did not start: "Error cole:" n "-" s / "错误代码" n "-" s, where s is
// the dial-up layer's text of error n.
std::string DialStartErrorText(int langMode, int error, const std::string& errorText);

// The text of a dial that failed: "Error:" n " " t / "错误：" n " " t, t by error number.
std::string DialErrorText(int langMode, int error);

// The seven lines shown when the entry or its credentials cannot be written, joined by
// CR LF CR LF.
std::string EntryFailureMessage(int langMode);

}  // namespace tarvo
