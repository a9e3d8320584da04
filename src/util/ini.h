#pragma once
// INI text as the service writes its line and route lists: lines split at CR, LF or CR LF and
// trimmed; empty lines and ";" comments skipped; "[name]" opens a section; "key=value" splits
// at the first "=", both sides trimmed; lines before the first section are dropped. Sections
// and entries keep document order; look-ups ignore letter case and return the first match.
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct IniEntry {
  std::string key;
  std::string value;
};

struct IniSection {
  std::string name;
  std::vector<IniEntry> entries;

  // Value of the first entry whose key matches (letter case ignored); empty when none.
  const IniEntry* FindEntry(std::string_view key) const;
};

class IniDocument {
 public:
  IniDocument() = default;
  static IniDocument Parse(std::string_view text);

  const std::vector<IniSection>& Sections() const { return sections_; }
  std::vector<std::string> SectionNames() const;
  const IniSection* FindSection(std::string_view name) const;
  // Value of the first `key` in the first section `section`; empty text when either is missing.
  std::string ReadString(std::string_view section, std::string_view key) const;
  bool Empty() const { return sections_.empty(); }

 private:
  std::vector<IniSection> sections_;
};

}  // namespace tarvo
