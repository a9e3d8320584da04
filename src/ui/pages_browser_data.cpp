#include "ui/pages_browser_data.h"

#include <QStandardPaths>
#include <system_error>

#include "pages/page_messages.h"
#include "ui/page_view.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

// The web engine's default profile keeps its files under the application's folders.
constexpr char kProfileFolder[] = "QtWebEngine/Default";

fs::path Location(QStandardPaths::StandardLocation location) {
  QString folder = QStandardPaths::writableLocation(location);
  if (folder.isEmpty()) return {};
  return fs::path(folder.toStdString()) / kProfileFolder;
}

}  // namespace

fs::path PagesBrowserData::StorageFolder() {
  return Location(QStandardPaths::AppDataLocation);
}

fs::path PagesBrowserData::CacheFolder() {
  return Location(QStandardPaths::CacheLocation);
}

// Failures end the clean-up silently.
void PagesBrowserData::ClearIeCookies() {
  if (PagesProcess::SendToAll(pages::Message({pages::kClearCookies}))) return;
  fs::path folder = StorageFolder();
  if (folder.empty()) return;
  std::error_code ignored;
  for (const char* file : {"Cookies", "Cookies-journal"}) fs::remove(folder / file, ignored);
}

void PagesBrowserData::ClearIeCache() {
  if (PagesProcess::SendToAll(pages::Message({pages::kClearCache}))) return;
  fs::path folder = CacheFolder();
  if (folder.empty()) return;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
    fs::remove_all(entry.path(), ignored);
}

}  // namespace tarvo
