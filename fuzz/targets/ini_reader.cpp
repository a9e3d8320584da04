// The INI reader of the line and route lists: any text parses; a document written back out in
// its plain form ("[name]" and "key=value" lines) reads back as the same document; look-ups
// find every section and entry by its own name.
#include <string>

#include "support/fuzz_support.h"
#include "util/ini.h"

namespace {

std::string Render(const tarvo::IniDocument& document) {
  std::string text;
  for (const tarvo::IniSection& section : document.Sections()) {
    text += "[" + section.name + "]\r\n";
    for (const tarvo::IniEntry& entry : section.entries)
      text += entry.key + "=" + entry.value + "\n";
  }
  return text;
}

bool SameDocument(const tarvo::IniDocument& a, const tarvo::IniDocument& b) {
  if (a.Sections().size() != b.Sections().size()) return false;
  for (std::size_t i = 0; i < a.Sections().size(); ++i) {
    const tarvo::IniSection& x = a.Sections()[i];
    const tarvo::IniSection& y = b.Sections()[i];
    if (x.name != y.name || x.entries.size() != y.entries.size()) return false;
    for (std::size_t j = 0; j < x.entries.size(); ++j)
      if (x.entries[j].key != y.entries[j].key || x.entries[j].value != y.entries[j].value)
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  IniDocument document = IniDocument::Parse(fuzz::AsText(data, size));

  IniDocument again = IniDocument::Parse(Render(document));
  fuzz::Require(SameDocument(document, again), "a parsed document reads back the same");

  for (const IniSection& section : document.Sections()) {
    const IniSection* found = document.FindSection(section.name);
    fuzz::Require(found != nullptr, "every section is found by its name");
    for (const IniEntry& entry : section.entries) {
      fuzz::Require(section.FindEntry(entry.key) != nullptr, "every entry is found by its key");
      document.ReadString(section.name, entry.key);
    }
  }
  return 0;
}
