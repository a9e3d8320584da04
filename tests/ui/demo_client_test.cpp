// The program as a user meets it, on the demo: the reference service on loopback with the demo
// database, the login window, then the main window with the service's areas and lines; a
// refresh after the service's catalogue changed; a game chosen through the links of the game
// page; a registration that carries the machine's identity. Drives the real Qt windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "demo/demo_environment.h"
#include "demo_fixture.h"
#include "lines/line_table.h"
#include "platform/linux/curl_http_client.h"
#include "qt_test_support.h"
#include "service_database.h"
#include "support/temp_dir.h"
#include "ui/account_form_dialogs.h"
#include "ui/client_app.h"
#include "ui/game_dialog.h"
#include "ui/line_table_view.h"
#include "ui/login_dialog.h"
#include "ui/page_view.h"
#include "util/chinese.h"
#include "util/codepage.h"

namespace tarvo {
namespace {

using Texts = std::vector<std::string>;

constexpr int kPageLoadMs = 30000;

Texts Items(QComboBox* box) {
  Texts items;
  for (int i = 0; i < box->count(); ++i) items.push_back(ToStdString(box->itemText(i)));
  return items;
}

class DemoClientTest : public testing::DemoFixture {
 protected:
  template <typename W>
  W* Widget(MainControl control) {
    return qobject_cast<W*>(window().widget(control));
  }
  Texts TableNames() {
    Texts names;
    LineTableModel* model = window().lineTableModel();
    for (int row = 0; row < model->rowCount(); ++row)
      names.push_back(ToStdString(model->index(row, kNameColumn).data().toString()));
    return names;
  }
};

TEST_F(DemoClientTest, LoginShowsTheCatalogueARefreshReplacesItAndAGamePageChoiceFillsTheLabels) {
  ASSERT_TRUE(LogIn(kEntrySimplified));
  EXPECT_FALSE(window().isVisible()) << "the main window lives only after the login window";
  ShowMainWindow();
  EXPECT_TRUE(window().isVisible());

  // The demo's areas and the lines of the first one, in the list and in the table.
  auto* areas = Widget<QComboBox>(MainControl::areaList);
  auto* lines = Widget<QComboBox>(MainControl::lineList);
  EXPECT_EQ(Items(areas), (Texts{"电信专线", "网通专线", "海外线路", "移动专线"}));
  EXPECT_EQ(areas->currentIndex(), 0);
  const Texts telecom{"电信01", "电信02", "电信03-BGP", "电信04", "电信05"};
  EXPECT_EQ(Items(lines), telecom);
  EXPECT_EQ(lines->currentText(), QString("电信01"));
  EXPECT_EQ(TableNames(), telecom);
  EXPECT_EQ(Widget<QLabel>(MainControl::linkLineLabel)->text(), QString("当前节点：电信01"));
  EXPECT_EQ(Widget<QLabel>(MainControl::accountUserLabel)->text(),
            ToQString("用户名：demo  " + context_.session.account.loginReply));
  EXPECT_EQ(context_.session.account.checkKeyA.size(), 32u);  // the start-up work derived the keys
  // The route sets of the service, all games first.
  Texts routeSets = client_->core().main().state().Items(MainControl::routeSetList);
  ASSERT_FALSE(routeSets.empty());
  EXPECT_EQ(client_->core().main().state().ItemIndex(MainControl::routeSetList), 0);
  EXPECT_TRUE(window().widget(MainControl::gameTabs)->isVisible());

  // The service's catalogue changes; the refresh shows the new one.
  {
    service::ServiceDatabase db(client_->parts().demo()->DatabaseFile());
    db.catalogue().AddArea("教育网", "Education");
    service::Line line;
    line.area = "电信专线";
    line.name = "电信06";
    line.nameEn = "Telecom 06";
    line.address = "198.51.100.16";
    line.mark = "1";
    line.onlineRate = "5%";
    db.catalogue().AddLine(line);
  }
  window().action(MainControl::refreshLinesItem)->trigger();
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  EXPECT_EQ(Items(areas), (Texts{"电信专线", "网通专线", "海外线路", "移动专线", "教育网"}));
  Texts refreshed = telecom;
  refreshed.push_back("电信06");
  EXPECT_EQ(Items(lines), refreshed);
  EXPECT_EQ(TableNames(), refreshed);

  // A game chosen on the service's hot-games page: its first link reports the choice.
  Texts dialogMessages;
  window().gameDialogHook = [&](GameDialog& dialog) {
    dialog.messageHook = [&](MessageIcon, const std::string& text) {
      dialogMessages.push_back(text);
    };
    QObject::connect(dialog.page(0), &PageView::loadFinished, &dialog, [&dialog](bool ok) {
      if (!ok) return;
      // The page goes where its first game link leads, as a click on it would.
      QUrl page = dialog.page(0)->url();
      CurlHttpClient http;
      std::string html = http.Get(ToStdString(page.toString()), {}).body;
      std::size_t charset = html.find("charset=\"");
      if (charset != std::string::npos) {
        charset += 9;
        html = DecodeCodePage(html, html.substr(charset, html.find('"', charset) - charset));
      }
      std::size_t marker = html.find("WebGameJqId");
      std::size_t start = html.rfind("href=\"", marker);
      ASSERT_NE(start, std::string::npos) << html;
      start += 6;
      std::string link = html.substr(start, html.find('"', start) - start);
      dialog.page(0)->setUrl(page.resolved(QUrl(ToQString(link))));
    });
    QTimer::singleShot(kPageLoadMs, &dialog, &QDialog::reject);  // fails instead of hanging
  };
  Widget<QPushButton>(MainControl::chooseGameButton)->click();
  EXPECT_EQ(Widget<QLabel>(MainControl::gameNameValue)->text(), QString("英雄联盟"));
  EXPECT_EQ(Widget<QLabel>(MainControl::gameAreaValue)->text(), QString("电信"));
  EXPECT_EQ(Widget<QLabel>(MainControl::gameZoneValue)->text(), QString("艾欧尼亚"));
  EXPECT_EQ(client_->core().main().state().Text(MainControl::routeSetList), "lol");
  EXPECT_EQ(client_->core().main().CurrentRouteMode(), RouteMode::PerGame);
  EXPECT_EQ(dialogMessages, Texts{"请您选择好游戏后，再选择一条合适的线路，最后点击启动加速"});
}

TEST_F(DemoClientTest, ClosingTheLoginWindowEndsTheProgramWithoutAMainWindow) {
  // As the close box or Esc would.
  auto close = testing::OnWindow<LoginDialog>(
      [](LoginDialog& dialog) { static_cast<QDialog&>(dialog).reject(); });
  EXPECT_EQ(client_->Run(std::nullopt), kExitOk);
  EXPECT_FALSE(context_.session.account.loggedIn);
  EXPECT_FALSE(window().isVisible());
  EXPECT_TRUE(context_.session.catalogue.lineList.Empty());
}

TEST_F(DemoClientTest, EnglishListsAndARegistrationCarryingTheMachinesIdentity) {
  ASSERT_TRUE(LogIn(kEntryEnglish));
  ShowMainWindow();
  EXPECT_EQ(Items(Widget<QComboBox>(MainControl::areaList)),
            (Texts{"Telecom", "Unicom", "Overseas", "Mobile"}));
  EXPECT_EQ(Widget<QPushButton>(MainControl::connectButton)->text(), QString("Connect"));
  EXPECT_EQ(window().windowTitle(), QString("Tarvo Network Game Client v19.9"));

  testing::MessageBoxCloser closer;  // the service's answer
  auto registration = testing::OnWindow<RegistrationDialog>([](RegistrationDialog& dialog) {
    testing::Type(dialog.findChild<QLineEdit*>("UserID"), "newplayer1");
    testing::Type(dialog.findChild<QLineEdit*>("Upassword"), "secret01");
    testing::Type(dialog.findChild<QLineEdit*>("Upassword2"), "secret01");
    testing::Type(dialog.findChild<QLineEdit*>("User_QQ"), "10001");
    dialog.findChild<QPushButton*>("submitButton")->click();
  });
  window().action(MainControl::registerItem)->trigger();
  EXPECT_EQ(closer.texts, Texts{"Successfully registered"});

  // The identity the service stored with the new account.
  service::DatabasePool pool(client_->parts().demo()->DatabaseFile());
  auto db = pool.Acquire();
  service::Statement row =
      db->Prepare("SELECT machine_mac, machine_sid FROM accounts WHERE name = ?");
  row.Bind(1, "newplayer1");
  ASSERT_TRUE(row.Step());
  EXPECT_EQ(row.Text(0), "52-54-00-12-34-56");  // eth0 of the demo's machine
  EXPECT_EQ(row.Text(1), "S-1-22-1-1000");
}

// Pictures of the main window after a demo login, with its pages loaded. scripts/screenshots
// runs these under a virtual X display with TARVO_SCREENSHOT_DIR set to docs/; otherwise the
// pictures go to a temporary folder.
class MainWindowScreenshotTest : public DemoClientTest {
 protected:
  void TakeScreenshot(int languageEntry, const char* file) {
    testing::TempDir scratch;
    const char* chosen = std::getenv("TARVO_SCREENSHOT_DIR");
    std::filesystem::path folder = chosen && *chosen ? chosen : scratch.path();

    ASSERT_TRUE(LogIn(languageEntry));
    int loaded = 0;
    for (MainControl page : {MainControl::bannerPage, MainControl::newsPage, MainControl::appPage})
      QObject::connect(Widget<PageView>(page), &PageView::loadFinished,
                       [&loaded](bool) { ++loaded; });
    ShowMainWindow();
    ASSERT_TRUE(testing::WaitFor([&] { return loaded >= 3; }, kPageLoadMs));
    testing::WaitFor([] { return false; }, 1500);  // let the pages paint

    QPixmap picture = window().screen()->grabWindow(window().winId());
    if (picture.isNull() || picture.width() < window().width()) picture = window().grab();
    ASSERT_FALSE(picture.isNull());
    std::filesystem::path out = folder / file;
    ASSERT_TRUE(picture.save(ToQString(out.string()))) << out;
    EXPECT_GT(std::filesystem::file_size(out), 0u);
  }
};

TEST_F(MainWindowScreenshotTest, Simplified) {
  TakeScreenshot(kEntrySimplified, "main-simplified.png");
}

TEST_F(MainWindowScreenshotTest, English) {
  TakeScreenshot(kEntryEnglish, "main-english.png");
}

}  // namespace
}  // namespace tarvo
