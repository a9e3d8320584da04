#pragma once
// The demo as a front end sees it: the reference service on loopback and a simulated machine,
// with the demo's own account. The demo lives in programs of its own (tarvo-client-demo,
// tarvo-cli-demo) so that the programs a user runs every day carry neither the service nor the
// simulation; their --demo hands the run over to the demo program.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "backends/platform_backends.h"
#include "protocol/deployment.h"

namespace tarvo {

class Scheduler;

class DemoRun {
 public:
  virtual ~DemoRun() = default;
  // The demo's machine, with its settings in the demo's own folder.
  virtual std::unique_ptr<PlatformBackends> MakeBackends(Scheduler& scheduler) = 0;
  // The demo's account, shown by the login window.
  virtual std::string UserName() const = 0;
  virtual std::string Password() const = 0;
  // The service's database, for changing what it answers while the demo runs.
  virtual std::filesystem::path DatabaseFile() const = 0;
};

// Starts the demo and points every host of `deployment` at its service (with `database`, the
// service answers from that database). Raises std::runtime_error naming why it cannot start; a
// program without the demo always raises.
std::unique_ptr<DemoRun> StartDemo(Deployment& deployment,
                                   const std::optional<std::filesystem::path>& database);

// Called first by a front end's main, with `demoAsked` as the front end's own option parser
// reads its command line (a "--demo" that is an option's value or a positional argument is no
// demo switch). In a program without the demo, when the demo is asked for, the process becomes
// the demo program of the same name ("<program>-demo", beside the program, else in the
// installation's folder of helper programs) with the same arguments. It returns when there is
// nothing to hand over to (StartDemo then says so) and in a demo program.
void HandOverToDemoProgram(char** argv, bool demoAsked);

}  // namespace tarvo
