/*
 * Clears the pages' cookies and cache by messaging every running pages program. For cookies with
 * none running, it deletes the cookie files from the shared profile folder instead.
 */
#include "ui/pages_browser_data.h"

#include <filesystem>
#include <system_error>

#include "pages/page_messages.h"
#include "ui/page_view.h"

namespace tarvo {

namespace fs = std::filesystem;

// Failures end the clean-up silently.
void PagesBrowserData::ClearIeCookies() {
  if (PagesProcess::SendToAll(pages::Message({pages::kClearCookies}))) return;
  fs::path folder = PagesProcess::ProfileFolder();
  if (folder.empty()) return;
  std::error_code ignored;
  // Only these two files are removed.
  for (const char* file : {"Cookies", "Cookies-journal"}) fs::remove(folder / file, ignored);
}

void PagesBrowserData::ClearIeCache() {
  PagesProcess::SendToAll(pages::Message({pages::kClearCache}));
}

}  // namespace tarvo
