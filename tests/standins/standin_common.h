#pragma once
// Shared bits of the stand-in programs that the dial-up backend's tests run in place of pppd,
// pptp and xl2tpd. They follow the programs' documented interfaces, are steered by environment
// variables the test sets, and write what they saw into report files the test reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace standin {

// TARVO_STANDIN_<name>, or `fallback`.
inline std::string Env(const char* name, const std::string& fallback = "") {
  std::string key = std::string("TARVO_STANDIN_") + name;
  const char* value = std::getenv(key.c_str());
  return value ? std::string(value) : fallback;
}

inline int EnvInt(const char* name, int fallback) {
  std::string value = Env(name);
  return value.empty() ? fallback : std::atoi(value.c_str());
}

// Appends "key=value" to <TARVO_STANDIN_REPORT_DIR>/<program>.<pid>.report.
inline void Report(const std::string& program, const std::string& key, const std::string& value) {
  std::string dir = Env("REPORT_DIR");
  if (dir.empty()) return;
  std::ofstream out(dir + "/" + program + "." + std::to_string(::getpid()) + ".report",
                    std::ios::app);
  out << key << '=' << value << '\n';
}

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

inline std::string FromHex(const std::string& hex) {
  std::string text;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return text;
}

// The folder of this program, where its fellow stand-ins are built.
inline std::string OwnFolder() {
  char path[4096] = {};
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string self = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  return self.substr(0, self.rfind('/'));
}

}  // namespace standin
