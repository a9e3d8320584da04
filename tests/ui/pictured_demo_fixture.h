#pragma once
// The demo for the tests that walk a user's path through the main window and picture it at each
// stage: into TARVO_SCREENSHOT_DIR when set (scripts/screenshots), otherwise into a scratch folder.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo_fixture.h"
#include "qt_test_support.h"
#include "support/temp_dir.h"
#include "ui/qt_views.h"

namespace tarvo::testing {

class PicturedDemoFixture : public DemoFixture {
 protected:
  PicturedDemoFixture() {
    const char* chosen = std::getenv("TARVO_SCREENSHOT_DIR");
    pictures_ = chosen && *chosen ? std::filesystem::path(chosen) : scratch_.path();
  }

  // The text of a label of the main window ("" for another kind of control).
  QString Text(MainControl control) {
    if (auto* label = qobject_cast<QLabel*>(window().widget(control))) return label->text();
    return {};
  }

  // The main window as the screen shows it, saved as `name` among the pictures.
  void Picture(const std::string& name) {
    WaitFor([] { return false; }, 300);  // let the window paint
    QPixmap picture = window().screen()->grabWindow(window().winId());
    if (picture.isNull() || picture.width() < window().width()) picture = window().grab();
    ASSERT_FALSE(picture.isNull());
    std::filesystem::path out = pictures_ / name;
    ASSERT_TRUE(picture.save(ToQString(out.string()))) << out;
  }

  TempDir scratch_;
  std::filesystem::path pictures_;
};

}  // namespace tarvo::testing
