// The settings file: any text reads; what the store writes it reads back the same. Two forms
// of input: a file's text (first byte even), which must read, write and read again to the same
// tree; or (first byte odd) a list of writes, each a key, a name, a kind and a value separated
// by NUL bytes, whose every value must come back from the written file as it was written.
#include "platform/settings_tree.h"
#include "support/fuzz_support.h"
#include "util/text.h"

namespace {

using tarvo::SettingsTree;
using tarvo::SettingValue;

struct Written {
  std::string key, name;
  SettingValue value;
};

// Every value of `tree` read back from `other`.
bool SameValues(const SettingsTree& tree, const std::vector<Written>& written,
                const SettingsTree& other) {
  for (const Written& w : written) {
    std::optional<SettingValue> expected = tree.Read(w.key, w.name);
    std::optional<SettingValue> actual = other.Read(w.key, w.name);
    if (expected != actual) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  if (parts.Byte() % 2 == 0) {
    std::string text = parts.Next();
    SettingsTree tree = SettingsTree::Parse(text);
    std::string written = tree.Serialize();
    SettingsTree again = SettingsTree::Parse(written);
    fuzz::Require(again.Serialize() == written, "a written file reads back the same");
    return 0;
  }

  SettingsTree tree;
  std::vector<Written> writes;
  while (!parts.Done()) {
    Written w;
    w.key = parts.Next();
    w.name = parts.Next();
    std::string kind = parts.Next();
    std::string value = parts.Next();
    if (kind == "dword")
      w.value =
          SettingValue::Integer(ParseInt32(value).value_or(static_cast<int32_t>(value.size())));
    else if (kind == "hex")
      w.value = SettingValue::Binary(value);
    else
      w.value = SettingValue::String(value);
    tree.Write(w.key, w.name, w.value);
    writes.push_back(std::move(w));
  }
  SettingsTree read = SettingsTree::Parse(tree.Serialize());
  fuzz::Require(SameValues(tree, writes, read), "every written value reads back as written");
  for (const Written& w : writes)
    fuzz::Require(read.KeyExists(w.key), "every written key exists after reading");
  return 0;
}
