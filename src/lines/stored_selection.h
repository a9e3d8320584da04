#pragma once
// Where the main window keeps its selections between runs: values of one per-machine key,
// written at close as decimal text ("-1" for none) or label text, read at start-up.
#include <stdexcept>
#include <string>

#include "platform/registry.h"

namespace tarvo {

namespace stored_selection {
inline constexpr const char* kKey = "\\SOFTWARE\\tarvovpnclient";

inline constexpr const char* kAreaIndex = "AREACombobox2";  // selected area
inline constexpr const char* kLineIndex = "IPCombobox2";    // selected line within the area
inline constexpr const char* kRouteType = "routetype";      // selected route set
inline constexpr const char* kGameName = "gamenameinfo";
inline constexpr const char* kGameArea = "gameareainfo";
inline constexpr const char* kGameZone = "gameclassinfo";
inline constexpr const char* kActiveTab = "apptype";  // active tab of the route-mode tabs

// The stored text that means "nothing selected".
inline constexpr const char* kNone = "-1";
}  // namespace stored_selection

// A stored value that should hold a decimal index and holds something else.
class StoredValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-machine key of the selections, opened (created when missing) on `registry`.
// False when it cannot be opened.
bool OpenSelectionKey(Registry& registry);

// Text of a value of the open key; empty when missing. Raises RegistryError for a value that
// is not text.
std::string ReadStoredText(Registry& registry, const char* name);

// The decimal index stored in `name`, or `fallback` when the value is missing, empty or "-1".
// Raises StoredValueError for text that is not a decimal integer, RegistryError for a value
// that is not text.
int ReadStoredIndex(Registry& registry, const char* name, int fallback);

// Decimal integer of a stored text; raises StoredValueError naming the value when it is not one.
int StoredInteger(const std::string& text, const char* name);

}  // namespace tarvo
