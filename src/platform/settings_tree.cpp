/*
 * Stores settings keys in a map indexed by the folded (normalized, lower-cased) path, each key
 * holding its path as first created and an ordered list of named values matched without letter
 * case by a linear scan. Write creates the key if needed, then updates or appends the value.
 * Serialize walks the map and writes a "[path]" header per key and one "name=type:data" line per
 * value, escaping bytes that would break the line format. Parse splits the text back into lines
 * and replays each through CreateKey and Write, so repeated names collapse the same way they do at
 * run time.
 */
#include "platform/settings_tree.h"

#include <cstdio>

#include "util/text.h"

namespace tarvo {

namespace {

// ";" too: a name starting with it would make its line a comment.
bool NeedsEscape(unsigned char c) {
  // Control bytes include '\n' and '\r', which would split a line. '=' would end a name early, and
  // brackets could make a value line look like a header.
  return c < 0x20 || c == '\\' || c == '=' || c == '[' || c == ']' || c == ';' || c == 0x7F;
}

// Each such byte becomes "\x" plus two uppercase hex digits, so '=' (0x3D) is written as "\x3D".
// The 5-byte buffer holds those four characters and the terminator.
std::string Escape(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (NeedsEscape(c)) {
      char buffer[5];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The check i + 3 < size requires both hex digits to be present: in "\x3D" (size 4), i = 0
    // passes. A backslash with no valid pair after it is copied literally.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      if (auto v = ParseHex32(text.substr(i + 2, 2))) {
        out.push_back(static_cast<char>(*v));
        // Together with the loop's ++i, this skips all four characters of the escape.
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Writes two lowercase digits per byte, high nibble first, so 0xA5 becomes "a5".
std::string ToHex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
  // Odd lengths, and any pair that ParseHex32 rejects, fail the whole string, so Parse drops that
  // value.
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto v = ParseHex32(hex.substr(i, 2));
    if (!v) return std::nullopt;
    out.push_back(static_cast<char>(*v));
  }
  return out;
}

}  // namespace

// This is the map index, so "Software\Foo" and "software\foo" find the same entry.
std::string SettingsTree::Fold(std::string_view text) { return ToLowerAscii(NormalizeKeyPath(std::string(text))); }

SettingsTree::Key* SettingsTree::Find(const std::string& key) {
  auto found = keys_.find(Fold(key));
  return found == keys_.end() ? nullptr : &found->second;
}

const SettingsTree::Key* SettingsTree::Find(const std::string& key) const {
  auto found = keys_.find(Fold(key));
  return found == keys_.end() ? nullptr : &found->second;
}

bool SettingsTree::KeyExists(const std::string& key) const {
  if (NormalizeKeyPath(key).empty()) return true;  // the root itself
  std::string folded = Fold(key);
  // A prefix only counts at a '\' boundary: a stored "a\bc" makes "a" exist, but not "a\b".
  for (const auto& [path, _] : keys_)  // a parent of a stored key exists too
    if (path == folded || (path.size() > folded.size() && path.compare(0, folded.size(), folded) == 0 &&
                           path[folded.size()] == '\\'))
      return true;
  return false;
}

void SettingsTree::CreateKey(const std::string& key) {
  std::string normalized = NormalizeKeyPath(key);
  if (normalized.empty()) return;
  // try_emplace leaves an existing key untouched, so the first spelling of the path and its values
  // are kept.
  keys_.try_emplace(Fold(normalized), Key{normalized, {}});
}

std::optional<SettingValue> SettingsTree::Read(const std::string& key, const std::string& name) const {
  const Key* k = Find(key);
  if (!k) return std::nullopt;
  for (const Value& v : k->values)
    if (EqualsIgnoreCase(v.name, name)) return v.value;
  return std::nullopt;
}

// For the root, CreateKey does nothing and Find fails, hence the fallback below. A matching name
// is updated in place, keeping its position and its first spelling. Otherwise the value is
// appended, so values keep their first-write order.
void SettingsTree::Write(const std::string& key, const std::string& name, const SettingValue& value) {
  CreateKey(key);
  Key* k = Find(key);
  if (!k) {  // the root: keep its values under the empty path
    k = &keys_.try_emplace(std::string(), Key{}).first->second;
  }
  for (Value& v : k->values) {
    if (EqualsIgnoreCase(v.name, name)) {
      v.value = value;
      return;
    }
  }
  k->values.push_back(Value{name, value});
}

// Only the first match is erased; Write keeps at most one value per name, so one is enough.
bool SettingsTree::DeleteValue(const std::string& key, const std::string& name) {
  Key* k = Find(key);
  if (!k) return false;
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    if (EqualsIgnoreCase(it->name, name)) {
      k->values.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::string> SettingsTree::ValueNames(const std::string& key) const {
  std::vector<std::string> names;
  if (const Key* k = Find(key))
    for (const Value& v : k->values) names.push_back(v.name);
  return names;
}

// Keys come out in folded-path order (the map's order), not creation order. Integers are written
// in decimal and binary data as lowercase hex.
std::string SettingsTree::Serialize() const {
  std::string out = "; tarvovpnclient settings; written by the program, edit with care\n";
  for (const auto& [_, key] : keys_) {
    out += "[" + Escape(key.path) + "]\n";
    for (const Value& v : key.values) {
      out += Escape(v.name) + "=";
      switch (v.value.kind) {
        case SettingValue::Kind::String: out += "sz:" + Escape(v.value.text); break;
        case SettingValue::Kind::Integer: out += "dword:" + std::to_string(v.value.number); break;
        case SettingValue::Kind::Binary: out += "hex:" + ToHex(v.value.text); break;
      }
      out += "\n";
    }
  }
  return out;
}

// Value lines before any header, or without '=', are dropped. So are unknown type prefixes,
// integers ParseInt32 rejects, and hex FromHex rejects.
SettingsTree SettingsTree::Parse(std::string_view text) {
  SettingsTree tree;
  std::optional<std::string> key;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // On a last line with no newline, pos becomes size + 1, which ends the loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    // A header needs both brackets, so a lone "[" falls through to value parsing and is skipped
    // for lacking '='.
    if (line.front() == '[' && line.back() == ']') {
      key = Unescape(line.substr(1, line.size() - 2));
      tree.CreateKey(*key);
      continue;
    }
    // The first '=' splits name from data; escaped names contain no raw '='.
    std::size_t eq = line.find('=');
    if (!key || eq == std::string_view::npos) continue;
    std::string name = Unescape(line.substr(0, eq));
    std::string_view data = line.substr(eq + 1);
    if (data.starts_with("sz:")) {
      tree.Write(*key, name, SettingValue::String(Unescape(data.substr(3))));
    } else if (data.starts_with("dword:")) {
      if (auto n = ParseInt32(data.substr(6))) tree.Write(*key, name, SettingValue::Integer(*n));
    } else if (data.starts_with("hex:")) {
      if (auto bytes = FromHex(data.substr(4))) tree.Write(*key, name, SettingValue::Binary(*bytes));
    }
  }
  return tree;
}

}  // namespace tarvo
