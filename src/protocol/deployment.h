#pragma once
// Deployment settings: where the service lives and the constants both ends of the service share.
// One INI file (config/deploy.example.ini documents every key), read by the client and by the
// reference service alike.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "util/scramble.h"

namespace tarvo {

// A settings file that is missing a key or holds a malformed value; the message names both.
class DeploymentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Deployment {
  // [service] hosts as "host:port"
  std::string primaryCheckHost;     // PrimaryCheckHost: first bootstrap host
  std::string fallbackServiceHost;  // FallbackServiceHost: second bootstrap host and backup service
  std::string accountHost;          // AccountHost: account dialogs before any login
  std::string bannerHost;           // BannerHost: the login window's banner page
  std::string codePage;             // CodePage: encoding of the service's replies (GBK)
  // FormCodePage (optional): encoding of the text the client sends, form values and the user
  // name of list queries; UTF-8 when the file leaves it out.
  std::string formCodePage = "UTF-8";

  // [keys] words mixed into the derived account keys
  std::string w1, w2, w3, w4;  // W1 (4 letters), W2 (5), W3 and W4 (7), lowercase ASCII
  int viewStrDrop = 0;         // ViewStrDrop: leading characters dropped in the ViewStr chain

  // [scramble]
  ScrambleScheme scramble;  // AddressBlocks (3), PasswordBlocks (4), PasswordPad

  // [tokens]
  std::string tokenT;        // T: "use your own credentials", 32 of [a-z0-9]
  std::string separatorS1;   // S1: issued credentials separator, 32 lowercase hex
  std::string separatorS2;   // S2: prefixed name separator, 32 lowercase hex
  std::string tokenE;        // E: "too many connections", 32 lowercase hex
  std::string prefixP;       // P: dial-up user name prefix, 10 ASCII characters
  std::string checkDigitsC;  // C: 3 decimal digits of the check code

  std::filesystem::path sourceFile;
};

// Reads and checks every key; raises DeploymentError naming the key and the file.
Deployment LoadDeployment(const std::filesystem::path& file);
// The same from text (`sourceName` stands for the file in messages).
Deployment ParseDeployment(const std::string& text, const std::string& sourceName);

// Whether `text` is "host:port" with a host of [A-Za-z0-9.-] and a port 1-65535.
bool IsHostAndPort(const std::string& text);
// Whether `text` can name the service in an address: a dotted IPv4 address or a host name,
// optionally followed by ":" and a port 1-65535, and nothing else (no path, query or user).
bool IsServiceHost(const std::string& text);

}  // namespace tarvo
