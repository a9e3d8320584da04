// The demo database: what a new user of the client sees with no service of their own.
#include <chrono>

#include "reference_service.h"
#include "schema.h"
#include "secret_hash.h"
#include "service_database.h"
#include "service_time.h"

namespace tarvo::service {

namespace {

// Days from creation until the demo account expires.
constexpr int kDemoAccountDays = 365;
constexpr int kDemoConnectionLimit = 2;
// Length of each random dial-up password for Issued lines. The characters come from the alphabet
// below, which leaves out I, O, l, 0 and 1.
constexpr std::size_t kIssuedPasswordLength = 12;
constexpr const char* kIssuedPasswordAlphabet =
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

// One demo line. Its fields map one to one onto Line; CreateDemoDatabase fills in the dial-up
// values and leaves capacity at its default.
struct DemoLine {
  const char* area;
  const char* name;
  const char* nameEn;
  const char* address;
  bool l2tp;
  const char* mark;
  const char* rate;
  CredentialMode credentials;
};

// Addresses from the documentation ranges (and one host name), which the simulated dial-up and
// ping backends answer.
const DemoLine kLines[] = {
    {"电信专线", "电信01", "Telecom 01", "198.51.100.11", true, "1", "12%", CredentialMode::Own},
    {"电信专线", "电信02", "Telecom 02", "198.51.100.12", false, "1", "35%", CredentialMode::Own},
    {"电信专线", "电信03-BGP", "Telecom 03-BGP", "198.51.100.13", true, "3", "58%",
     CredentialMode::Own},
    {"电信专线", "电信04", "Telecom 04", "198.51.100.14", true, "2", "", CredentialMode::Issued},
    {"电信专线", "电信05", "Telecom 05", "198.51.100.15", false, "", "21%", CredentialMode::Own},
    {"网通专线", "网通01", "Unicom 01", "198.51.100.21", true, "1", "8%", CredentialMode::Own},
    {"网通专线", "网通02", "Unicom 02", "198.51.100.22", false, "4", "44%", CredentialMode::Own},
    {"网通专线", "网通03", "Unicom 03", "198.51.100.23", true, "2", "", CredentialMode::Issued},
    {"网通专线", "网通04-VIP", "Unicom 04-VIP", "198.51.100.24", true, "5", "67%",
     CredentialMode::Own},
    {"网通专线", "网通05", "Unicom 05", "198.51.100.25", false, "", "", CredentialMode::Prefixed},
    {"海外线路", "香港HK-01", "Hong Kong 01", "203.0.113.31", true, "1", "27%",
     CredentialMode::Own},
    {"海外线路", "香港HK-02", "Hong Kong 02", "203.0.113.32", true, "6", "73%",
     CredentialMode::Own},
    {"海外线路", "台湾TW-01", "Taiwan 01", "203.0.113.33", false, "2", "", CredentialMode::Issued},
    {"海外线路", "日本JP-01", "Japan 01", "203.0.113.34", true, "7", "39%", CredentialMode::Own},
    {"海外线路", "韩国KR-01", "Korea 01", "203.0.113.35", true, "", "", CredentialMode::Prefixed},
    {"海外线路", "美国US-01", "United States 01", "203.0.113.36", false, "1", "15%",
     CredentialMode::Own},
    {"海外线路", "新加坡SG-01", "Singapore 01", "sg1.example.net", true, "2", "",
     CredentialMode::Own},
    {"移动专线", "移动01", "Mobile 01", "203.0.113.41", true, "1", "9%", CredentialMode::Own},
    {"移动专线", "移动02", "Mobile 02", "203.0.113.42", false, "3", "52%", CredentialMode::Own},
    {"移动专线", "移动03", "Mobile 03", "203.0.113.43", true, "2", "", CredentialMode::Issued},
};

// Areas must exist before their lines, since AddLine looks the area up by name.
struct DemoArea {
  const char* name;
  const char* nameEn;
};
// Added in this order, so these areas receive positions 1 to 4 and the line list shows them in
// that order.
const DemoArea kAreas[] = {{"电信专线", "Telecom"},
                           {"网通专线", "Unicom"},
                           {"海外线路", "Overseas"},
                           {"移动专线", "Mobile"}};

struct DemoCard {
  const char* number;
  const char* password;
  int days;
  // Added to the creation time as days to give the card's expiry.
  int validDays;  // negative: already expired
};
// Demo cards only: their numbers and passwords are printed in the README for trying the top-up.
const DemoCard kCards[] = {
    {"TV2026000000000001", "demo00000001", 30, 365},
    {"TV2026000000000002", "demo00000002", 90, 365},
    {"TV2026000000000003", "demo00000003", 30, -1},
};

// Each set is created before its routes and zones, because ReplaceRoutes and AddGameZone throw for
// an unknown set name. The third set gets routes but no zones.
void AddRouteSets(CatalogueStore& catalogue) {
  // AddRouteSet stores only the name, the titles and the hot flag, so the two empty lists here are
  // ignored and filled by the calls that follow.
  catalogue.AddRouteSet({"lol", "英雄联盟", "League of Legends", true, {}, {}});
  catalogue.ReplaceRoutes("lol", {{"203.0.113.0", "255.255.255.0"},
                                  {"198.51.100.0", "255.255.255.128"},
                                  {"198.18.0.0", "255.254.0.0"}});
  catalogue.AddGameZone("lol", {"电信", "艾欧尼亚"});
  catalogue.AddGameZone("lol", {"电信", "祖安"});
  catalogue.AddGameZone("lol", {"网通", "黑色玫瑰"});
  catalogue.AddRouteSet({"dnf", "地下城与勇士", "Dungeon Fighter Online", true, {}, {}});
  catalogue.ReplaceRoutes("dnf",
                          {{"192.0.2.0", "255.255.255.0"}, {"198.51.100.128", "255.255.255.128"}});
  catalogue.AddGameZone("dnf", {"电信", "广东区"});
  catalogue.AddGameZone("dnf", {"网通", "北京区"});
  catalogue.AddRouteSet({"pubg", "绝地求生", "PUBG: Battlegrounds", false, {}, {}});
  catalogue.ReplaceRoutes("pubg", {{"203.0.113.128", "255.255.255.192"}});
}

}  // namespace

// Builds a fresh database file and fills it through the same stores the service uses, so every
// demo value passes the same checks, and any StoreError stops the build partway. The order
// matters: areas, then lines, then route sets, then the account and the cards.
void CreateDemoDatabase(const std::filesystem::path& file, const Deployment& deployment) {
  CreateDatabase(file);
  ServiceDatabase db(file);
  int64_t now = UnixSeconds(std::chrono::system_clock::now());

  CatalogueStore& catalogue = db.catalogue();
  for (const DemoArea& area : kAreas) catalogue.AddArea(area.name, area.nameEn);
  // Counts Issued lines so each gets a distinct dial-up name: 电信04 becomes tvline1, 网通03 tvline2,
  // 台湾TW-01 tvline3 and 移动03 tvline4.
  int issued = 0;
  for (const DemoLine& demo : kLines) {
    Line line;
    line.area = demo.area;
    line.name = demo.name;
    line.nameEn = demo.nameEn;
    line.address = demo.address;
    line.l2tp = demo.l2tp;
    line.mark = demo.mark;
    // An empty rate leaves the line's rate to be computed from live links against the default
    // capacity, since capacity is not set here.
    line.onlineRate = demo.rate;
    line.credentials = demo.credentials;
    if (demo.credentials == CredentialMode::Issued) {
      line.dialUser = "tvline" + std::to_string(++issued);
      line.dialPassword = RandomText(kIssuedPasswordLength, kIssuedPasswordAlphabet);
    }
    // The C++ literal is "vip" followed by one backslash. It is placed before the account's name
    // when credentials are answered.
    if (demo.credentials == CredentialMode::Prefixed) line.dialPrefix = "vip\\";
    catalogue.AddLine(line);
  }
  AddRouteSets(catalogue);

  NewAccount account;
  account.name = kDemoUser;
  account.hashes = HashPassword(kDemoUser, kDemoPassword, deployment);
  // The expiry is an absolute Unix time: now plus kDemoAccountDays days.
  account.expiresAt = now + kDemoAccountDays * kSecondsPerDay;
  account.maxConnections = kDemoConnectionLimit;
  account.contact.fullName = "演示用户";
  db.accounts().Create(account, now);

  // A card's expiry is now plus validDays days, so the card with -1 expired one day before the
  // database was made.
  for (const DemoCard& card : kCards)
    db.accounts().AddCard(card.number, card.password, card.days,
                          now + card.validDays * kSecondsPerDay);
  // Opens registration, so a new user can also sign up on the demo service.
  db.settings().Set(setting::kRegistration, "open");
}

}  // namespace tarvo::service
