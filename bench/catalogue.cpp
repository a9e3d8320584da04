// The line catalogue at scale: parse a 10,000-line catalogue, fill the line table with it and
// sort the table by latency. Each step is timed next to a plain copy of the same text in memory,
// run in the same process, and printed as a ratio to it; then the heap the table takes per row.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "heap_meter.h"
#include "lines/line_selection.h"
#include "lines/line_table.h"
#include "platform/sim/memory_settings_store.h"
#include "session/session.h"
#include "util/scramble.h"
#include "views/main_controls.h"
#include "views/views.h"
#include "views/window_state.h"

namespace {

using namespace tarvo;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 10000;
constexpr int kRounds = 7;  // the best of these rounds is reported
const std::string kArea = "全部线路";

class SilentView : public WindowView {
 public:
  void ShowMessage(MessageIcon, const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  void SetFocus(int) override {}
  void Repaint() override {}
  void Close() override {}
};

std::string MakeCatalogue(const ScrambleScheme& scheme) {
  std::string text = "[" + kArea + "]\r\n";
  for (int i = 0; i < kLines; ++i) {
    std::string address = "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) +
                          "." + std::to_string(i % 256);
    text += "线路-" + std::to_string(i) + " = " + ScrambleAddress(address, scheme) + "," +
            std::to_string(80 + i % 20) + "%," + std::to_string(i % 2) + "," +
            std::to_string(1 + i % 7) + "\r\n";
  }
  return text;
}

template <typename Step>
double BestMs(Step&& step) {
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    step();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  ScrambleScheme scheme;
  scheme.addressBlocks = {3, 5, 7};
  const std::string text = MakeCatalogue(scheme);

  // Reference: the same text copied in memory.
  std::string copy;
  std::size_t checksum = 0;
  double copyMs = BestMs([&] {
    copy.clear();
    copy.shrink_to_fit();
    copy = text;
    checksum +=
        static_cast<unsigned char>(copy[copy.size() / 2]);  // keeps the copy from being elided
  });

  Session session;
  session.language = kLangSimplified;
  double parseMs = BestMs([&] { session.catalogue.lineList = IniDocument::Parse(text); });

  WindowState<MainControl> state;
  LineTable table;
  MemorySettingsStore settings;
  SilentView view;
  LineSelection selection(session, state, table, settings, view, scheme);

  selection.ShowAreaLines(kArea);  // warm-up, then the empty table's weight
  table.Clear();
  long long emptyBytes = tarvo::bench::liveHeapBytes;
  selection.ShowAreaLines(kArea);
  long long filledBytes = tarvo::bench::liveHeapBytes;
  double fillMs = BestMs([&] { selection.ShowAreaLines(kArea); });
  if (table.RowCount() != static_cast<std::size_t>(kLines)) {
    std::fprintf(stderr, "the table holds %zu rows, expected %d\n", table.RowCount(), kLines);
    return 1;
  }

  // Latencies as a batch test leaves them: most measured, some lost, some never measured.
  std::mt19937 random(42);
  std::vector<std::string> delays;
  for (int i = 0; i < kLines; ++i) {
    int pick = static_cast<int>(random() % 100);
    delays.push_back(pick < 80 ? std::to_string(random() % 400) : pick < 90 ? "禁ping" : "NA");
  }
  auto scatter = [&] {
    std::vector<std::shared_ptr<LineRecord>> rows = table.Rows();
    for (int i = 0; i < kLines; ++i)
      table.StoreDelay(rows[static_cast<std::size_t>(i)], delays[static_cast<std::size_t>(i)]);
    table.SetSort(kNameColumn, SortDirection::Ascending);
    table.Resort();  // back to a fixed order unrelated to latency
    table.SetSort(kDelayColumn, SortDirection::Ascending);
  };
  double sortMs = 1e300, resortMs = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    scatter();
    auto start = Clock::now();
    table.Resort();
    sortMs =
        std::min(sortMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    start = Clock::now();
    table.Resort();  // the periodic re-sort of an already sorted table
    resortMs =
        std::min(resortMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  std::printf("catalogue: %d lines, %zu bytes of text (%zu); best of %d rounds\n", kLines,
              copy.size(), checksum % 10, kRounds);
  std::printf("%-34s %10.3f ms   ratio 1.0 (reference)\n", "copy of the text in memory", copyMs);
  auto row = [&](const char* what, double ms) {
    std::printf("%-34s %10.3f ms   ratio %.1f\n", what, ms, ms / copyMs);
  };
  row("parse the INI text", parseMs);
  row("fill the table (decode every line)", fillMs);
  row("sort by latency", sortMs);
  row("re-sort a sorted table", resortMs);
  std::printf(
      "table memory per row: %.0f bytes (record %zu bytes, with its texts and shared block)\n",
      static_cast<double>(filledBytes - emptyBytes) / kLines, sizeof(LineRecord));
  return 0;
}
