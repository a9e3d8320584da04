// The splitting rule on a 16 MiB reply: Split5 and Split10 keep only the pieces asked for.
// Each input is cut by the library, by a cut that builds every piece before keeping the first
// slots (how the rule reads literally), and scanned by a plain std::string::find loop that
// copies nothing; times are the best of several rounds, printed as ratios, with the heap each
// cut holds at its peak.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "heap_meter.h"
#include "util/split.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kReplyBytes = 16u << 20;
constexpr int kRounds = 3;

// Every piece first, then the first N: the cost the rule has when read step by step.
template <std::size_t N>
std::array<std::string, N> SplitEveryPieceFirst(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  std::string_view rest = text;
  for (auto at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
    if (at > 0) pieces.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + separator.size());
  }
  pieces.emplace_back(rest);
  std::array<std::string, N> out;
  std::move(pieces.begin(), pieces.begin() + std::min(N, pieces.size()), out.begin());
  return out;
}

// Finds every separator and copies nothing.
std::size_t CountSeparators(const std::string& text, const std::string& separator) {
  std::size_t count = 0;
  for (auto at = text.find(separator); at != std::string::npos;
       at = text.find(separator, at + separator.size()))
    ++count;
  return count;
}

struct Measure {
  double seconds = 1e9;
  long long peakHeap = 0;
};

template <typename Work>
Measure Run(Work work) {
  Measure m;
  for (int round = 0; round < kRounds; ++round) {
    long long before = tarvo::bench::liveHeapBytes.load();
    tarvo::bench::peakHeapBytes = before;
    auto start = Clock::now();
    work();
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    m.seconds = std::min(m.seconds, took);
    m.peakHeap = std::max(m.peakHeap, tarvo::bench::peakHeapBytes.load() - before);
  }
  return m;
}

volatile std::size_t sink = 0;

void Report(const char* name, const std::string& text, const std::string& separator) {
  Measure library = Run([&] {
    auto slots = tarvo::Split10(text, separator);
    sink = sink + slots[0].size();
  });
  Measure everyPiece = Run([&] {
    auto slots = SplitEveryPieceFirst<10>(text, separator);
    sink = sink + slots[0].size();
  });
  Measure scan = Run([&] { sink = sink + CountSeparators(text, separator); });
  std::printf(
      "%-30s library/every-piece-first: time %.2g, peak heap %.2g; library/find-loop: time %.2g\n",
      name, library.seconds / everyPiece.seconds,
      static_cast<double>(library.peakHeap) /
          static_cast<double>(std::max(1LL, everyPiece.peakHeap)),
      library.seconds / scan.seconds);
  std::printf(
      "%-30s   library %.1f us, %.2f MiB; every piece first %.1f us, %.2f MiB; find loop %.1f us\n",
      "", library.seconds * 1e6, library.peakHeap / 1048576.0, everyPiece.seconds * 1e6,
      everyPiece.peakHeap / 1048576.0, scan.seconds * 1e6);
}

}  // namespace

int main() {
  std::string fields;
  while (fields.size() < kReplyBytes) fields += "1.2.3.4|";  // a reply of short fields
  fields.resize(kReplyBytes);
  std::string lines;
  while (lines.size() < kReplyBytes) lines += "line=香港 01,203.0.113.7,1,2|";
  lines.resize(kReplyBytes);
  std::string plain(kReplyBytes, 'x');  // no separator: the whole text lands in slot 0

  std::printf(
      "Split10 of a %zu MiB reply, best of %d rounds (ratios below 1: the library is "
      "faster/smaller)\n",
      kReplyBytes >> 20, kRounds);
  Report("8-byte fields on \"|\"", fields, "|");
  Report("catalogue-like fields on \"|\"", lines, "|");
  Report("no separator", plain, "|");
  return 0;
}
