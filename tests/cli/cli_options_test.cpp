// What the command line asks for, as the parser reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace tarvo {
namespace {

// Only a --demo the parser takes as the option hands the run over to the demo program: an
// option's value or an argument after "--" that happens to read "--demo" is no demo switch.
TEST(CliOptionsTest, OnlyTheDemoOptionAsksForTheDemo) {
  struct Case {
    std::vector<const char*> arguments;  // after the program's name
    bool demo;
  };
  const Case cases[] = {
      {{"--demo", "login"}, true},
      {{"login", "--demo"}, true},  // a global option after the command
      {{"--lang", "en", "--demo", "lines", "Telecom"}, true},
      {{"connect", "Telecom", "Telecom 01", "--game", "lol", "--demo"}, true},
      {{"login"}, false},
      {{"login", "--user", "--demo"}, false},    // the user's name
      {{"--deploy", "--demo", "login"}, false},  // the deployment file's name
      {{"connect", "Telecom", "--demo", "--fastest"}, true},
      {{"connect", "Telecom", "Telecom 01", "--game", "--demo"}, false},  // the game's name
      {{"lines", "--", "--demo"}, false},                                 // the area
      {{"settings", "set", "language", "--", "--demo"}, false},           // the value
      {{"--dmeo", "login"}, false},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"tarvo-cli"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string line;
    for (const char* a : c.arguments) line += std::string(a) + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(CliAsksForDemo(static_cast<int>(argv.size()), argv.data()), c.demo);
  }
}

}  // namespace
}  // namespace tarvo
