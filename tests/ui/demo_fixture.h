#pragma once
// The program on the demo, for the tests that drive its real windows: the reference service on
// loopback with the demo database, the client over the demo's simulated machine, and the steps a
// user takes to get to the main window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "account/login_controls.h"
#include "demo/demo_backends.h"
#include "demo/demo_environment.h"
#include "qt_test_support.h"
#include "support/temp_dir.h"
#include "ui/client_app.h"
#include "ui/login_dialog.h"

namespace tarvo::testing {

class DemoFixture : public ::testing::Test {
 protected:
  DemoFixture() {
    TestApplication();
    context_.deployment = LoadDeployment(SourcePath("config/deploy.example.ini"));
    client_ = std::make_unique<Client>(context_, /*demo=*/true);
    window().messageHook = [this](MessageIcon, const std::string& text) {
      messages_.push_back(text);
    };
  }

  // The login window with the demo account typed in, the language chosen, and the login pressed.
  bool LogIn(int languageEntry) {
    auto login = OnWindow<LoginDialog>([languageEntry](LoginDialog& dialog) {
      auto* lang = dialog.findChild<QComboBox*>("languageList");
      lang->setCurrentIndex(languageEntry);
      emit lang->activated(languageEntry);
      Type(dialog.findChild<QLineEdit*>("userNameEdit"), DemoEnvironment::UserName());
      Type(dialog.findChild<QLineEdit*>("passwordEdit"), DemoEnvironment::Password());
      dialog.findChild<QPushButton*>("loginButton")->click();
    });
    return client_->LogIn(AccountHint{DemoEnvironment::UserName(), DemoEnvironment::Password()});
  }

  // The main window after its one-shot start-up work (the stored preferences are loaded then).
  void ShowMainWindow() {
    client_->ShowMainWindow();
    ASSERT_TRUE(WaitFor([&] { return context_.session.lines.firstShow == FirstShow::Done; }));
  }

  MainWindow& window() { return client_->mainWindow(); }
  DemoBackends& machine() { return static_cast<DemoBackends&>(client_->backends()); }

  AppContext context_;
  std::unique_ptr<Client> client_;
  std::vector<std::string> messages_;  // every message box's text
};

}  // namespace tarvo::testing
