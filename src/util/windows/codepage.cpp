/*
 * Converts between UTF-8 and named code pages through the Windows conversion API. A name is
 * matched, ignoring case, against a fixed table; UTF-8 names go straight to SanitizeUtf8, and
 * unknown names make decoding and encoding throw std::invalid_argument. Decoding first tries the
 * whole input strictly and falls back to a byte-wise pass only when that fails.
 */
#include "util/codepage.h"

#include <windows.h>

#include <optional>
#include <stdexcept>

#include "util/text.h"
#include "util/windows/wide_text.h"

namespace tarvo {

namespace {

// The code page names a deployment may give, and their Windows numbers.
struct NamedCodePage {
  const char* name;
  UINT number;
};
// Several names share one number. Lookup returns the first match in table order.
constexpr NamedCodePage kCodePages[] = {
    {"GBK", 936},       {"GB2312", 936},        {"CP936", 936},   {"windows-936", 936},
    {"GB18030", 54936}, {"Big5", 950},          {"CP950", 950},   {"Shift_JIS", 932},
    {"CP932", 932},     {"EUC-KR", 51949},      {"CP949", 949},   {"ISO-8859-1", 28591},
    {"latin1", 28591},  {"windows-1252", 1252}, {"CP1252", 1252}, {"US-ASCII", 20127},
};

bool IsUtf8(const std::string& name) {
  return EqualsIgnoreCase(name, "UTF-8") || EqualsIgnoreCase(name, "UTF8");
}

std::optional<UINT> NumberOf(const std::string& name) {
  for (const NamedCodePage& page : kCodePages)
    if (EqualsIgnoreCase(name, page.name)) return page.number;
  return std::nullopt;
}

UINT Required(const std::string& codePage) {
  std::optional<UINT> number = NumberOf(codePage);
  if (!number) throw std::invalid_argument("unknown code page: " + codePage);
  return *number;
}

}  // namespace

bool IsKnownCodePage(const std::string& codePage) {
  return IsUtf8(codePage) || NumberOf(codePage).has_value();
}

// Bytes the code page does not define become U+FFFD, as on Linux: a text that does not decode
// whole is decoded a character at a time (one byte, or two after a lead byte).
std::string DecodeCodePage(std::string_view bytes, const std::string& codePage) {
  if (IsUtf8(codePage)) return SanitizeUtf8(bytes);
  const UINT number = Required(codePage);
  // Appends the strict conversion of `piece` to `out`, sizing it first with a null buffer. Any
  // undefined byte makes the sizing call fail and leaves `out` untouched.
  const auto strict = [number](std::string_view piece, std::wstring& out) {
    const int length = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, piece.data(),
                                           static_cast<int>(piece.size()), nullptr, 0);
    if (length <= 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length));
    MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, piece.data(), static_cast<int>(piece.size()),
                        out.data() + at, length);
    return true;
  };
  std::wstring wide;
  if (bytes.empty() || strict(bytes, wide)) return Utf8OfWide(wide);
  wide.clear();
  for (std::size_t i = 0; i < bytes.size();) {
    const bool lead =
        i + 1 < bytes.size() && IsDBCSLeadByteEx(number, static_cast<BYTE>(bytes[i])) != FALSE;
    if (lead && strict(bytes.substr(i, 2), wide)) {
      i += 2;
    } else if (!lead && strict(bytes.substr(i, 1), wide)) {
      i += 1;
    } else {
      // Only one byte is skipped. With a bad pair such as lead + 0x41, the 0x41 is read again on
      // its own and can still decode.
      wide.push_back(L'\xFFFD');
      i += 1;
    }
  }
  return Utf8OfWide(wide);
}

std::string EncodeCodePage(std::string_view utf8, const std::string& codePage) {
  if (IsUtf8(codePage)) return SanitizeUtf8(utf8);
  const UINT number = Required(codePage);
  const std::wstring wide = WideOfUtf8(SanitizeUtf8(utf8));
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(number, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  // A length of zero or below means the conversion failed. This is reported as an exception rather
  // than as empty text.
  if (length <= 0) throw std::invalid_argument("cannot encode to " + codePage);
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(number, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length,
                      nullptr, nullptr);
  return out;
}

}  // namespace tarvo
