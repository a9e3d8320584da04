#pragma once
// The command line's choice of the line a connect dials, made from the line catalogue: the area
// and line named on the command line, the mode, what the link carries. It is the engine's line
// chooser for the run: a redial dials the same line again, the IP change steps on through the
// area's lines in the catalogue's order (after the last comes the first).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lines/line_record.h"
#include "util/ini.h"
#include "vpn/connect_request.h"
#include "vpn/link_observer.h"

namespace tarvo {

// Why a choice cannot be made: the text names the value the catalogue does not have.
struct CliChoiceError {
  std::string message;
};

// What the command line names.
struct CliLineRequest {
  std::string area;
  std::string line;
  int mode = 0;             // 1 mode one, 2 mode two, 0 as the run starts
  bool allTraffic = false;  // all traffic through the tunnel
  std::string routeSet;     // only this route set (letter case ignored)
};

// What the run starts with where the command line names nothing: the mode, the route sets
// offered, and the set (-1 none) and route tab chosen at start-up.
struct CliChoiceStart {
  TunnelProtocol protocol = TunnelProtocol::Pptp;
  std::vector<std::string> routeSets;
  int routeSetIndex = -1;
  int tab = 0;
};

// The rows of an area, as the line table shows them.
using AreaRows = std::function<std::vector<std::shared_ptr<LineRecord>>(const std::string& area)>;

class CliLineChooser : public LineChooser {
 public:
  // Raises CliChoiceError for an area, line or route set the catalogue does not have (checked
  // in that order).
  CliLineChooser(const IniDocument& lineList, const AreaRows& rowsOf, const CliLineRequest& wanted,
                 const CliChoiceStart& start);

  ConnectRequest ChosenLine() override;
  std::weak_ptr<LineRecord> FocusLineTable() override { return current_; }
  std::shared_ptr<LineRecord> ChooseRowAfter(const LineRecord* current) override;

  // Where the choice stands, as the selection values store it: the area among the catalogue's
  // areas, the line (the one dialled now) among the area's entries, the route set (-1 none) and
  // the route tab.
  int AreaIndex() const { return areaIndex_; }
  int LineIndex() const;
  int RouteSetPosition() const { return routeSetIndex_; }
  int Tab() const { return tab_; }

 private:
  ConnectRequest request_;
  std::vector<std::string> lineNames_;  // the area's entries, in order
  std::vector<std::shared_ptr<LineRecord>> rows_;
  std::shared_ptr<LineRecord> current_;
  int areaIndex_ = -1;
  int routeSetIndex_ = -1;
  int tab_ = 0;
};

}  // namespace tarvo
