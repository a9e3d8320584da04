/*
 * Reads, writes and restores an adapter's NameServer registry value under the configured adapters
 * key in HKEY_LOCAL_MACHINE. Capture records the current value, or that it is absent, in a
 * DnsUndo. Apply writes the comma-joined dotted IPv4 servers, and Undo either writes the captured
 * text back or deletes the value. Each entry point checks the mechanism first, and each write is
 * flushed before success is reported. OpenKey closes its handle when it leaves scope, so early
 * returns do not leave keys open.
 */
#include "platform/windows/adapter_dns_applier.h"

#include <windows.h>

#include "util/address_checks.h"
#include "util/windows/wide_text.h"

namespace tarvo {

namespace {

constexpr wchar_t kNameServer[] = L"NameServer";

// An open key, closed when it goes.
class OpenKey {
 public:
  OpenKey(const std::wstring& path, REGSAM access) {
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key_) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }
  // An open failure leaves key_ null, which callers test through this operator before using get().
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

bool WriteNameServer(const std::wstring& adapterKey, const std::string& text) {
  OpenKey key(adapterKey, KEY_SET_VALUE);
  if (!key) return false;
  const std::wstring wide = WideOfUtf8(text);
  // The byte size includes the terminating null of the wide string. A key that cannot be opened
  // for writing, a failed write or a failed flush all return false.
  return RegSetValueExW(key.get(), kNameServer, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(wide.c_str()),
                        static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
         RegFlushKey(key.get()) == ERROR_SUCCESS;
}

}  // namespace

std::wstring AdapterDnsApplier::AdapterKey(const std::string& adapter) const {
  // The adapter name is joined to the adapters key with a backslash, then widened for the W
  // registry calls.
  return WideOfUtf8(adaptersKey_ + "\\" + adapter);
}

std::optional<DnsUndo> AdapterDnsApplier::Capture(DnsMechanism mechanism,
                                                  const std::string& interface_name) {
  if (mechanism != DnsMechanism::AdapterNameServer || !IsAdapterGuid(interface_name))
    return std::nullopt;
  OpenKey key(AdapterKey(interface_name), KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  DnsUndo undo;
  undo.mechanism = mechanism;
  undo.interface_name = interface_name;
  DWORD type = 0, size = 0;
  // The first query passes no buffer, to learn only the value's type and its size in bytes.
  LSTATUS status = RegQueryValueExW(key.get(), kNameServer, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return undo;  // no value: Undo deletes the one we write
  // A value that is not a string, or is longer than kMaxNameServerValue wide characters, is
  // refused rather than captured.
  if (status != ERROR_SUCCESS || type != REG_SZ || size > kMaxNameServerValue * sizeof(wchar_t))
    return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (RegQueryValueExW(key.get(), kNameServer, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                       &size) != ERROR_SUCCESS)
    return std::nullopt;
  // The second read updates size to the bytes actually returned; trailing nulls are trimmed so the
  // text can be written back unchanged.
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  const std::string value = Utf8OfWide(text);
  std::optional<std::vector<std::string>> servers = NameServersOfText(value);
  if (!servers) return std::nullopt;
  undo.servers = *servers;
  // A newline is added so that even an empty value gives non-empty file_text; Undo then writes
  // back "" instead of deleting the value.
  undo.file_text = value + "\n";
  // The capture is checked by the same rule Undo applies, so a DnsUndo that Undo would refuse is
  // never returned.
  if (!RefusedDnsUndo(undo).empty()) return std::nullopt;
  return undo;
}

DnsApplyResult AdapterDnsApplier::Apply(DnsMechanism mechanism, const std::string& interface_name,
                                        const std::vector<std::string>& servers) {
  if (mechanism != DnsMechanism::AdapterNameServer || !IsAdapterGuid(interface_name) ||
      servers.empty())
    return DnsApplyResult::Refused;
  std::string text;
  for (const std::string& server : servers) {
    if (!IsDottedIpv4(server)) return DnsApplyResult::Refused;
    text += (text.empty() ? "" : ",") + server;
  }
  return WriteNameServer(AdapterKey(interface_name), text) ? DnsApplyResult::Applied
                                                           : DnsApplyResult::Failed;
}

DnsApplyResult AdapterDnsApplier::Undo(const DnsUndo& undo) {
  if (undo.mechanism != DnsMechanism::AdapterNameServer || !RefusedDnsUndo(undo).empty())
    return DnsApplyResult::Refused;
  const std::wstring adapterKey = AdapterKey(undo.interface_name);
  if (!undo.file_text.empty()) {
    // Drops the newline Capture appended, so "\n" restores an empty value.
    const std::string value = undo.file_text.substr(0, undo.file_text.size() - 1);
    return WriteNameServer(adapterKey, value) ? DnsApplyResult::Applied : DnsApplyResult::Failed;
  }
  OpenKey key(adapterKey, KEY_SET_VALUE);
  if (!key) return DnsApplyResult::Failed;
  const LSTATUS status = RegDeleteValueW(key.get(), kNameServer);
  // A value that is already gone counts as undone.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return DnsApplyResult::Failed;
  return RegFlushKey(key.get()) == ERROR_SUCCESS ? DnsApplyResult::Applied : DnsApplyResult::Failed;
}

}  // namespace tarvo
