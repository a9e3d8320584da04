/*
 * Builds a run's backends and fills the platform. It then builds the remembered-login store, which
 * needs the settings and secrets that Fill has set.
 */
#include "backends/run_parts.h"

namespace tarvo {

RunParts::RunParts(bool demo, const std::optional<std::filesystem::path>& demoDatabase,
                   Deployment& deployment, Platform& platform, Scheduler& scheduler) {
  if (demo) {
    // StartDemo may throw before any backend exists. demo_ is declared first, so it is destroyed
    // after the backends and the login store.
    demo_ = StartDemo(deployment, demoDatabase);
    backends_ = demo_->MakeBackends(scheduler);
  } else {
    backends_ = MakeRealBackends(SettingsFiles::Default(), scheduler);
  }
  backends_->Fill(platform);
  remembered_ = std::make_unique<RememberedLoginStore>(
      *platform.settings, *platform.secrets, demo ? kDemoSecretName : kPasswordSecretName);
}

RunParts::~RunParts() = default;

std::optional<AccountHint> RunParts::demoAccount() const {
  if (!demo_) return std::nullopt;
  return AccountHint{demo_->UserName(), demo_->Password()};
}

}  // namespace tarvo
