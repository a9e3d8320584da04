/*
 * Checks and starts the RAS manager service that L2TP needs. RasManAvailable asks the settings
 * store whether the RAS manager's parameters key exists under the machine root.
 * EnsureL2tpDaemonRunning opens the service manager, then RasMan, returns AlreadyRunning when it
 * already runs, and otherwise starts it and polls its state until it runs or the wait ends.
 */
#include "platform/windows/windows_l2tp_system.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace tarvo {

namespace {

constexpr wchar_t kRasManService[] = L"RasMan";
constexpr auto kStartWait = std::chrono::seconds(15);

// Closes the handle on scope exit, so every early return below frees what was opened; the service
// handle, declared after the manager's, is closed first.
struct ServiceHandle {
  SC_HANDLE handle = nullptr;
  ~ServiceHandle() {
    if (handle) CloseServiceHandle(handle);
  }
};

bool Running(SC_HANDLE service) {
  SERVICE_STATUS status{};
  return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
}

}  // namespace

bool WindowsL2tpSystem::RasManAvailable() {
  return Store().KeyExists(SettingsRoot::LocalMachine, kRasManParametersKeyToCreate);
}

L2tpDaemonStart WindowsL2tpSystem::EnsureL2tpDaemonRunning() {
  ServiceHandle manager{OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT)};
  if (!manager.handle) return L2tpDaemonStart::Failed;
  ServiceHandle service{
      OpenServiceW(manager.handle, kRasManService, SERVICE_QUERY_STATUS | SERVICE_START)};
  if (!service.handle) return L2tpDaemonStart::Failed;
  if (Running(service.handle)) return L2tpDaemonStart::AlreadyRunning;
  // Another caller may start the service between the check and this call; that error counts as
  // success and the poll below then reports Started.
  if (!StartServiceW(service.handle, 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
    return L2tpDaemonStart::Failed;
  const auto until = std::chrono::steady_clock::now() + kStartWait;
  // One check every 200 ms gives about 75 checks in the 15 s before Failed.
  while (std::chrono::steady_clock::now() < until) {
    if (Running(service.handle)) return L2tpDaemonStart::Started;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return L2tpDaemonStart::Failed;
}

}  // namespace tarvo
