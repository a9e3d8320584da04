/*
 * Builds the EngineTest fixture: a service database made once per test program, with one area,
 * four lines covering each credential mode and one account, is copied into each test's folder and
 * served by the reference service on loopback, whose request log the fixture collects under a
 * mutex. The constructor wires the simulated platforms into the app context, fills the session
 * with the account name, password, derived keys, service hosts and route list, then builds the
 * route steps, main window controller, service client, account checks and presenter before the
 * engine, which RebuildEngine can replace. The remaining helpers choose lines and route sets
 * through the controller and read back routes, service requests and control states.
 */
#include "engine_fixture.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "account/account_keys.h"
#include "account_store.h"
#include "catalogue_store.h"
#include "net/address_text.h"
#include "schema.h"
#include "service_time.h"

namespace tarvo::testing {

namespace {

// Example: 30 days × 86400 s = 2,592,000 s added to the creation time gives the account's expiry.
constexpr int kAccountDays = 30;
constexpr int64_t kSecondsPerDay = 86400;
// ConnectAndWaitUp advances virtual time by this much, so the default dial has come up when it
// returns.
constexpr uint64_t kDialUpMs = 3000;  // the simulated dialer's default dial
// ServiceRequestsTo polls every 20 ms for at most 2 s, about 100 checks before it gives up.
constexpr auto kRequestLogWait = std::chrono::seconds(2);
constexpr auto kRequestLogPoll = std::chrono::milliseconds(20);

// One line of the test database: its name, its address and the credential mode that decides which
// dial fields the line is stored with.
struct TestLine {
  const char* name;
  const char* address;
  service::CredentialMode mode;
};

// Shared by the database template and LineListOf, so the client's line list and the service's
// lines name the same four addresses.
constexpr TestLine kTestLines[] = {
    {kOwnLine, "198.51.100.1", service::CredentialMode::Own},
    {kOwnLine2, "198.51.100.2", service::CredentialMode::Own},
    {kIssuedLine, "198.51.100.3", service::CredentialMode::Issued},
    {kPrefixedLine, "198.51.100.4", service::CredentialMode::Prefixed},
};

// Loaded once on first use and shared by the template's password hashing and every fixture's app
// context, so hashes and derived keys come from the same deployment.
const Deployment& ExampleDeployment() {
  static const Deployment deployment = LoadDeployment(SourcePath("config/deploy.example.ini"));
  return deployment;
}

// Made once per test program (the password hashing is slow) and copied for each test.
std::filesystem::path DatabaseTemplate() {
  // The static folder lives until the program exits, so the template outlives every test; the
  // lambda below runs only on the first call.
  static TempDir folder;
  static const std::filesystem::path file = [] {
    std::filesystem::path path = folder / "engine-template.db";
    service::CreateDatabase(path);
    service::ServiceDatabase db(path);
    db.catalogue().AddArea("Asia", "Asia");
    for (const TestLine& test : kTestLines) {
      service::Line line;
      line.area = "Asia";
      line.name = line.nameEn = test.name;
      line.address = test.address;
      line.l2tp = true;
      line.mark = "2";
      line.credentials = test.mode;
      // Only issued lines store a dial user and password, and only prefixed lines a prefix; own
      // lines carry neither.
      if (test.mode == service::CredentialMode::Issued) {
        line.dialUser = kIssuedUser;
        line.dialPassword = kIssuedPassword;
      }
      if (test.mode == service::CredentialMode::Prefixed) line.dialPrefix = kLinePrefix;
      db.catalogue().AddLine(line);
    }
    // The account is created now and expires kAccountDays later, so no test runs into an expired
    // account.
    int64_t now = service::UnixSeconds(std::chrono::system_clock::now());
    service::NewAccount account;
    account.name = kUser;
    account.hashes = service::HashPassword(kUser, kPassword, ExampleDeployment());
    account.expiresAt = now + kAccountDays * kSecondsPerDay;
    account.maxConnections = 1;
    db.accounts().Create(account, now);
    return path;
  }();
  return file;
}

// The controls the busy state disables: IdleControls wants all of them enabled and the disconnect
// button disabled, BusyControls the reverse.
constexpr MainControl kBusyDisabled[] = {
    MainControl::lineList,         MainControl::areaList,         MainControl::routeSetList,
    MainControl::connectButton,    MainControl::pptpModeRadio,    MainControl::l2tpModeRadio,
    MainControl::singleTestButton, MainControl::batchTestButton,  MainControl::lineTable,
    MainControl::lineSearchText,   MainControl::lineSearchButton, MainControl::chooseGameButton,
};

}  // namespace

std::string LineListOf(const std::string& mark) {
  std::string text = "[Asia]\n";
  for (const TestLine& line : kTestLines)
    text += std::string(line.name) + "={" + line.address + "},95%,1," + mark + "\n";
  return text;
}

EngineTest::EngineTest() {
  // Stamps and online times read the local clock; the tests read it in UTC.
  ::setenv("TZ", "UTC", 1);
  ::tzset();

  // copy_file throws if the target exists, so each fixture relies on its own fresh dir_.
  std::filesystem::copy_file(DatabaseTemplate(), dir_ / "service.db");
  reference_ =
      std::make_unique<service::ReferenceService>(ExampleDeployment(), dir_ / "service.db");
  // Guarded by requestsMutex_ because ServiceRequests copies the vector while the service may
  // still be appending to it.
  reference_->SetRequestLog([this](const std::string& line) {
    std::lock_guard lock(requestsMutex_);
    requests_.push_back(line);
  });
  // Started only after the log callback is set, so no request goes unlogged.
  reference_->Start();

  dialer_.SetLinkObserver(&linkTables_);
  // A hang-up takes a moment, as pppd's end does, and the timers run meanwhile.
  dialer_.SetHangUpMs(kHangUpMs);
  app_.deployment = ExampleDeployment();
  app_.platform.scheduler = &scheduler_;
  app_.platform.settings = &settings_;
  app_.platform.http = &http_;
  app_.platform.net = &net_;
  app_.platform.dialer = &dialer_;
  app_.platform.l2tp = &l2tp_;
  app_.platform.browser = &browser_;
  app_.platform.firewall = &firewall_;

  Session& s = app_.session;
  s.language = kLangEnglish;
  s.account.userName = kUser;
  s.account.password = kPassword;
  // Both hosts name the reference service, so a switch to the backup host still reaches it.
  s.service.host = s.service.backupHost = reference_->HostAndPort();
  s.service.clientAddress = "203.0.113.50";
  s.service.bypassAddress = "203.0.113.60";
  s.account.loginReply = "2026-12-31";
  // Derived from the same user, password and deployment the template hashed, so the keys match the
  // stored account.
  LoginKeys keys = DeriveLoginKeys(kUser, kPassword, app_.deployment);
  s.account.userKey = keys.userKey;
  s.account.passKey = keys.passKey;
  s.account.viewKey = keys.viewStr;
  DeriveCheckKeys(s, app_.deployment);
  s.catalogue.routeList =
      IniDocument::Parse(std::string("[") + kRouteSet + "]\n1=" + kGameNet1 +
                         "|255.255.255.0\n2=" + kGameNet2 + "|255.255.255.192\n");

  // Order matters: the controller takes routes_->gameRoutes, the checks take the controller's
  // state and the service client, the presenter takes the controller, and the engine needs all of
  // them, so it is built last.
  routes_ = std::make_unique<RouteSteps>(helper_, s);
  main_ = std::make_unique<MainWindowController>(app_, view_, routes_->gameRoutes);
  main_->ApplyLanguage(s.language);
  service_ = std::make_unique<ServiceClient>(http_, s, app_.deployment);
  // The expiry check's verdict presses "停止加速", as the program's composition has it.
  checks_ = std::make_unique<AccountChecks>(view_, main_->state(), *service_,
                                            [this] { main_->DisconnectLink(); });
  main_->UseAccountChecks(checks_.get());
  // The presenter's callback counts each end of a batch test into batchTestEnds_.
  presenter_ = std::make_unique<MainLinkPresenter>(*main_, view_, [this] { ++batchTestEnds_; });
  RebuildEngine();
  // Every line gets mark "1" unless a test sets another list.
  SetLineList(LineListOf("1"));
}

// Members would otherwise be destroyed in reverse declaration order, taking the service, its
// folder and the request vector before the engine; detaching first keeps the presenter from
// holding the freed engine.
EngineTest::~EngineTest() {
  presenter_->Detach();
  engine_.reset();
  reference_->Stop();
}

// The presenter serves as both observer and line chooser, and is detached before the old engine
// goes and attached again to the new one.
void EngineTest::RebuildEngine() {
  presenter_->Detach();
  engine_.reset();
  engine_ = std::make_unique<VpnEngine>(
      LinkParts{app_, *presenter_, *presenter_, *routes_, *service_, *main_});
  presenter_->Attach(*engine_);
}

// The presenter is left detached, so the window shows nothing of this engine and `observer` alone
// hears it.
void EngineTest::RebuildEngine(LinkObserver& observer, LineChooser& chooser) {
  presenter_->Detach();
  engine_.reset();
  engine_ =
      std::make_unique<VpnEngine>(LinkParts{app_, observer, chooser, *routes_, *service_, *main_});
}

// Braced addresses are replaced using the deployment's scramble setting before parsing; area 0 is
// chosen, and row 0 is focused only when the table has rows.
void EngineTest::SetLineList(const std::string& text) {
  app_.session.catalogue.lineList =
      IniDocument::Parse(WithScrambledAddresses(text, app_.deployment.scramble));
  main_->selection().RebuildAreas();
  main_->SelectArea(0);
  if (main_->table().RowCount() > 0) main_->FocusTableRow(0);
}

// Selects every list item and focuses every row with that name, so with duplicates the last wins;
// an unknown name changes nothing.
void EngineTest::ChooseLine(const std::string& name) {
  const auto& items = state().Items(MainControl::lineList);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) main_->SelectLine(static_cast<int>(i));
  LineTable& table = main_->table();
  for (std::size_t row = 0; row < table.RowCount(); ++row)
    if (table.Row(row)->name == name) main_->FocusTableRow(row);
}

// Index 0 chooses "全部游戏", 1 the "dnf" set; the game tab is set as well.
void EngineTest::ChooseRouteSet(int index) {
  main_->games().SetRouteSets({"全部游戏", kRouteSet});
  state().SetItemIndex(MainControl::routeSetList, index);
  state().SetItemIndex(MainControl::gameTabs, kGameSpeedTab);
}

void EngineTest::ConnectAndWaitUp() {
  main_->ConnectChosenLine();
  Advance(kDialUpMs);
}

// Returns a copy taken under the lock, so the caller reads it without holding the mutex.
std::vector<std::string> EngineTest::ServiceRequests() {
  std::lock_guard lock(requestsMutex_);
  return requests_;
}

// Matching " path " with its spaces keeps "/a" from counting "/ab" in lines shaped "METHOD path
// status"; the extra sleep after the loop lets a surplus request show up, and after the deadline
// the count may fall short of `expected`.
std::size_t EngineTest::ServiceRequestsTo(const std::string& path, std::size_t expected) {
  auto count = [&] {
    std::size_t n = 0;
    for (const std::string& line : ServiceRequests())
      if (line.find(" " + path + " ") != std::string::npos) ++n;
    return n;
  };
  // The service logs a request once its reply has gone out, so the line may lag a little.
  auto deadline = std::chrono::steady_clock::now() + kRequestLogWait;
  while (count() < expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kRequestLogPoll);
  std::this_thread::sleep_for(kRequestLogPoll);
  return count();
}

service::ServiceDatabase& EngineTest::Data() {
  // Opened lazily on first use, on this test's copy of the database.
  if (!data_) data_ = std::make_unique<service::ServiceDatabase>(dir_ / "service.db");
  return *data_;
}

bool EngineTest::HasRouteTo(const std::string& destination) {
  for (const RouteRow& row : Routes())
    if (row.destination == TextToIp(destination)) return true;
  return false;
}

bool EngineTest::IdleControls() {
  for (MainControl control : kBusyDisabled)
    if (!state().Enabled(control)) return false;
  return !state().Enabled(MainControl::disconnectButton);
}

bool EngineTest::BusyControls() {
  for (MainControl control : kBusyDisabled)
    if (state().Enabled(control)) return false;
  return state().Enabled(MainControl::disconnectButton);
}

}  // namespace tarvo::testing
