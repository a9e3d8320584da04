/*
 * Checks how deployment settings are loaded and parsed, using the example configuration as the
 * base text. One test reads the example file's values. Others edit that text by string replacement
 * to show that each missing or malformed key is refused, with its file, section and key in the
 * message, and that the form code page falls back to UTF-8 when absent. A table fixes which host
 * strings IsServiceHost accepts.
 */
#include "protocol/deployment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/temp_dir.h"

namespace tarvo {
namespace {

// Read from the source tree, so every replacement pattern below must match a line of that file
// exactly.
std::string ExampleText() {
  return testing::ReadFile(testing::SourcePath("config/deploy.example.ini"));
}

TEST(DeploymentTest, TheExampleFileLoads) {
  Deployment d = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
  EXPECT_EQ(d.primaryCheckHost, "127.0.0.1:8199");
  EXPECT_EQ(d.codePage, "GBK");
  EXPECT_EQ(d.w1.size(), 4u);
  EXPECT_EQ(d.scramble.addressBlocks, (std::array<int, 3>{3, 5, 7}));
  EXPECT_EQ(d.scramble.passwordBlocks, (std::array<int, 4>{4, 6, 3, 5}));
  EXPECT_EQ(d.scramble.passwordPad, 6);
  EXPECT_EQ(d.checkDigitsC, "199");
}

// Builds long values: "1," repeated 20000 times plus a final "1" is 40001 characters.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Each case swaps the first occurrence of its pattern. An empty replacement removes the key, which
// gives the "missing" message.
TEST(DeploymentTest, MissingOrMalformedKeysAreRefusedWithTheirNames) {
  const std::string text = ExampleText();
  struct Case {
    std::string pattern, replacement, message;
  } cases[] = {
      {"W1 = tarv", "", "[keys] W1 is missing"},
      {"W1 = tarv", "W1 = Tarv", "[keys] W1 is malformed"},
      {"W3 = jiasuqi", "W3 = jiasu", "[keys] W3 is malformed"},
      {"PrimaryCheckHost = 127.0.0.1:8199", "PrimaryCheckHost = 127.0.0.1",
       "[service] PrimaryCheckHost is malformed"},
      {"BannerHost = 127.0.0.1:8199", "BannerHost = host;rm:80",
       "[service] BannerHost is malformed"},
      {"AccountHost = 127.0.0.1:8199", "AccountHost = h:99999",
       "[service] AccountHost is malformed"},
      {"CodePage = GBK", "CodePage = Klingon", "[service] CodePage is malformed"},
      {"AddressBlocks = 3, 5, 7", "AddressBlocks = 3, 5", "[scramble] AddressBlocks is malformed"},
      {"PasswordBlocks = 4, 6, 3, 5", "PasswordBlocks = 4, 0, 3, 5",
       "[scramble] PasswordBlocks is malformed"},
      {"S2 = a07e3c91d5b24f68e0c1d2b3a4f59687", "S2 = 5f1c0a9e3b7d4c2a8e6f1b0d9c3a7e51",
       "[tokens] S2 is malformed"},
      {"C = 199", "C = 19a", "[tokens] C is malformed"},
      {"P = tarvogrp00", "P = short", "[tokens] P is malformed"},
      {"ViewStrDrop = 3", "ViewStrDrop = x", "[keys] ViewStrDrop is malformed"},
      // A value far longer than any setting is refused before its shape is checked.
      {"AddressBlocks = 3, 5, 7", "AddressBlocks = " + Repeated("1,", 20000) + "1",
       "[scramble] AddressBlocks is malformed"},
      {"FormCodePage = UTF-8", "FormCodePage = Klingon",
       "[service] FormCodePage is malformed: unknown code page \"Klingon\""},
      {"FormCodePage = UTF-8", "FormCodePage = GBK;x",
       "[service] FormCodePage is malformed: unknown code page \"GBK;x\""},
      {"FormCodePage = UTF-8",
       "FormCodePage =", "[service] FormCodePage is malformed: unknown code page \"\""},
  };
  for (const Case& c : cases) {
    std::string changed = text;
    changed.replace(changed.find(c.pattern), c.pattern.size(), c.replacement);
    try {
      ParseDeployment(changed, "deploy.ini");
      ADD_FAILURE() << "accepted: " << c.replacement;
    } catch (const DeploymentError& e) {
      // The message must hold the name given to ParseDeployment, then "key", then the section, key
      // and reason.
      EXPECT_NE(std::string(e.what()).find("deploy.ini: key " + c.message), std::string::npos)
          << e.what();
    }
  }
  // An unreadable path raises the same error type as a bad file.
  EXPECT_THROW(LoadDeployment("/nonexistent/deploy.ini"), DeploymentError);
}

TEST(DeploymentTest, TheFormCodePageIsUtf8UnlessTheFileNamesOne) {
  const std::string text = ExampleText();
  const std::string line = "FormCodePage = UTF-8";
  EXPECT_EQ(ParseDeployment(text, "deploy.ini").formCodePage, "UTF-8");
  std::string without = text;
  // With the line deleted the key is absent, and parsing falls back to UTF-8.
  without.replace(without.find(line), line.size(), "");
  EXPECT_EQ(ParseDeployment(without, "deploy.ini").formCodePage,
            "UTF-8");  // files written before the key
  std::string gbk = text;
  gbk.replace(gbk.find(line), line.size(), "FormCodePage = GBK");
  EXPECT_EQ(ParseDeployment(gbk, "deploy.ini").formCodePage, "GBK");
}

// A host is a name or dotted address with an optional port from 1 to 65535. Paths, user parts,
// fragments, extra colons, spaces, bad octets, bracketed addresses, leading hyphens and empty
// parts are refused.
TEST(DeploymentTest, AServiceHostIsAHostAndAnOptionalPortOnly) {
  struct Case {
    const char* text;
    bool usable;
  } cases[] = {
      {"127.0.0.1:8199", true},
      {"service.example:80", true},
      {"service-1.example", true},
      {"10.0.0.1", true},
      {"h:65535", true},
      {"127.0.0.1:18104/collect?x=", false},
      {"127.0.0.1:8199/", false},
      {"user@127.0.0.1:8199", false},
      {"127.0.0.1:8199#x", false},
      {"127.0.0.1:0", false},
      {"127.0.0.1:65536", false},
      {"127.0.0.1:", false},
      {"127.0.0.1:80:81", false},
      {"127.0.0.1: 80", false},
      {"1.2.3.999:80", false},
      {"(http://u)", false},
      {"", false},
      {":80", false},
      {"-bad.example:80", false},
      {"host name:80", false},
      {"[::1]:80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsServiceHost(c.text), c.usable) << c.text;
}

}  // namespace
}  // namespace tarvo
