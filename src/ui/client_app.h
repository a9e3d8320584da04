#pragma once
// The client program: options, deployment, platform backends and the start-up order of the
// windows.
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>

#include "app/deployment.h"

namespace tarvo {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadStart = 2;  // a bad option or deployment file, or no demo

struct ClientOptions {
  bool demo = false;
  std::optional<std::filesystem::path> deployFile;
  std::string error;  // a bad command line, named
};

// "--demo", "--deploy FILE" (or "--deploy=FILE"); the first argument is the program.
ClientOptions ParseClientOptions(const QStringList& arguments);

// The deployment named by --deploy, else deploy.ini in the program folder, else the example
// deployment built into the program. Raises DeploymentError naming the file and the key.
Deployment ChooseDeployment(const ClientOptions& options,
                            const std::filesystem::path& programFolder);

// Runs the client; returns the process exit code.
int RunClient(int argc, char** argv);

}  // namespace tarvo
