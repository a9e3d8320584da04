/*
 * Parses INI text in one pass into sections of key/value entries, and answers look-ups by linear
 * search that keeps the first case-insensitive match. Parse tracks the section being filled
 * through a pointer into sections_, and ReadString chains FindSection and FindEntry.
 */
#include "util/ini.h"

#include "util/text.h"

namespace tarvo {

const IniEntry* IniSection::FindEntry(std::string_view key) const {
  for (const IniEntry& entry : entries)
    if (EqualsIgnoreCase(entry.key, key)) return &entry;
  return nullptr;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument document;
  IniSection* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimView(text.substr(pos, end - pos));
    // A lone CR or LF ends a line, and CR LF is skipped as a single break. At the end of the text
    // pos moves past size and the loop stops.
    pos = end + 1;  // past CR or LF
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;  // CR LF

    if (line.empty() || line.front() == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      document.sections_.push_back(IniSection{Trim(line.substr(1, line.size() - 2)), {}});
      // The pointer is taken again after every push_back, because growing the vector may move the
      // earlier sections and leave an older pointer dangling.
      current = &document.sections_.back();
      continue;
    }
    if (!current) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // "a = b = c" gives key "a" and value "b = c"; "=x" is kept with an empty key.
    current->entries.push_back(IniEntry{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
  }
  return document;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const IniSection& section : sections_) names.push_back(section.name);
  return names;
}

const IniSection* IniDocument::FindSection(std::string_view name) const {
  for (const IniSection& section : sections_)
    if (EqualsIgnoreCase(section.name, name)) return &section;
  return nullptr;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key) const {
  const IniSection* found = FindSection(section);
  if (!found) return {};
  const IniEntry* entry = found->FindEntry(key);
  // A missing section, a missing key and an empty value all give the same empty text.
  return entry ? entry->value : std::string();
}

}  // namespace tarvo
