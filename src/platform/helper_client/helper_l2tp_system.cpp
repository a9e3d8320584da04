/*
 * Maps the L2tpSystem interface onto one helper call: the result of PrepareL2tp in
 * OpenRasManParameters decides every later read.
 */
#include "platform/helper_client/helper_l2tp_system.h"

#include <iostream>

#include "platform/helper_client/helper_connection.h"

namespace tarvo {

bool HelperL2tpSystem::OpenRasManParameters() {
  try {
    prepared_ = helper_.PrepareL2tp();
  } catch (const HelperCallError& error) {
    std::cerr << "tarvo: the helper's L2TP preparation: " << error.what() << "\n";
    // Any call error counts as not prepared, so reads then give nullopt and the daemon start gives
    // Failed.
    prepared_ = false;
  }
  return prepared_;
}

std::optional<int32_t> HelperL2tpSystem::ReadProhibitIpSec() {
  if (!prepared_) return std::nullopt;
  return 1;  // the helper has written it
}

L2tpDaemonStart HelperL2tpSystem::EnsureL2tpDaemonRunning() {
  return prepared_ ? L2tpDaemonStart::AlreadyRunning : L2tpDaemonStart::Failed;
}

}  // namespace tarvo
