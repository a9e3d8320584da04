/*
 * Hands the UTF-8 address to the desktop's default handler and ignores whether it opened.
 */
#include "ui/qt_shell.h"

#include <QDesktopServices>
#include <QUrl>

#include "ui/qt_views.h"

namespace tarvo {

void QtShell::OpenUrl(const std::string& url) {
  QDesktopServices::openUrl(QUrl(ToQString(url)));
}

}  // namespace tarvo
