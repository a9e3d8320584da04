#pragma once
// What both front ends build a run from, once the deployment is chosen: the demo when asked for
// (its service on loopback, its account and its simulated machine), else the real machine's
// backends; the platform filled from them; and the remembered login under the run's secret.
#include <filesystem>
#include <memory>
#include <optional>

#include "account/login_controller.h"
#include "account/remembered_login.h"
#include "backends/demo_run.h"
#include "backends/platform_backends.h"

namespace tarvo {

class RunParts {
 public:
  // With `demo`, every host of `deployment` is pointed at the demo's service (answering from
  // `demoDatabase` when given); raises std::runtime_error when the demo cannot start.
  RunParts(bool demo, const std::optional<std::filesystem::path>& demoDatabase,
           Deployment& deployment, Platform& platform, Scheduler& scheduler);
  ~RunParts();
  RunParts(const RunParts&) = delete;
  RunParts& operator=(const RunParts&) = delete;

  PlatformBackends& backends() { return *backends_; }
  RememberedLoginStore& remembered() { return *remembered_; }
  // The demo's account, for the login window; none outside the demo.
  std::optional<AccountHint> demoAccount() const;
  // The demo of a demo run; none otherwise.
  DemoRun* demo() { return demo_.get(); }
  // Ends the demo's service and removes its temporary folder (at the program's end).
  void EndDemo() { demo_.reset(); }

 private:
  std::unique_ptr<DemoRun> demo_;
  std::unique_ptr<PlatformBackends> backends_;
  std::unique_ptr<RememberedLoginStore> remembered_;
};

}  // namespace tarvo
