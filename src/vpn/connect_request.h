#pragma once
// What a connect asks of the engine: which line, over which protocol, carrying what.
#include <memory>
#include <string>

#include "lines/route_mode.h"
#include "platform/dialer.h"  // TunnelProtocol

namespace tarvo {

struct LineRecord;  // a row of the line table (lines/line_record.h)

struct ConnectRequest {
  std::string area;  // the area as the line list names it
  std::string line;  // the line's name in that area; empty: no line chosen
  TunnelProtocol protocol = TunnelProtocol::Pptp;
  RouteMode routeMode = RouteMode::AllTraffic;
  std::string routeSet;  // the game's route set, for RouteMode::PerGame
  // The line table's row in focus when the connect was asked for: the IP change steps on from
  // it.
  std::weak_ptr<LineRecord> tableRow;
};

}  // namespace tarvo
