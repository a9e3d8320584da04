// The demo seam of the demo programs: the demo runs here.
#include "backends/demo_run.h"

#include "demo/demo_backends.h"
#include "demo/demo_environment.h"

namespace tarvo {

namespace {

// A DemoRun whose settings directory and account come from DemoEnvironment, and whose environment
// is built from the deployment and the optional --demo-db database.
class Demo : public DemoRun {
 public:
  Demo(Deployment& deployment, const std::optional<std::filesystem::path>& database)
      : environment_(deployment, database) {}

  std::unique_ptr<PlatformBackends> MakeBackends(Scheduler& scheduler) override {
    // The settings files live in the demo environment's own settings directory.
    return std::make_unique<DemoBackends>(SettingsFiles::In(DemoEnvironment::SettingsDir()),
                                          scheduler);
  }
  std::string UserName() const override { return DemoEnvironment::UserName(); }
  std::string Password() const override { return DemoEnvironment::Password(); }
  // The database file is whichever one the environment was given or made.
  std::filesystem::path DatabaseFile() const override { return environment_.DatabaseFile(); }

 private:
  DemoEnvironment environment_;
};

}  // namespace

std::unique_ptr<DemoRun> StartDemo(Deployment& deployment,
                                   const std::optional<std::filesystem::path>& database) {
  return std::make_unique<Demo>(deployment, database);
}

// Does nothing in this build, because StartDemo runs the demo inside this program.
void HandOverToDemoProgram(char**, bool) {}

}  // namespace tarvo
