// The engine side by side with the plain transcription in tests/support/reference/ and
// with glibc's fnmatch, on the same cases. Reports, per benchmark, the input size (`bytes`), the
// time per input byte (`time_per_byte`, with an SI prefix: "21.5n" is 21.5 ns) and the
// heap allocations per call (`allocs_per_call`); run.sh turns a run into the ratios
// we track. Every matcher's verdict is checked against the engine's before timing.
//
// "engine" is the engine as accept() runs it, with the scan its dispatch chose (the
// widest the processor supports; the environment variable QUORRIN_ENGINE_SCAN=sse2,
// avx2 or avx512 forces one, for this benchmark only). The cases we track also run as
// "engine-sse2", "engine-avx2" and "engine-avx512", each forced to that scan, for every
// version the processor supports: the figures with and without AVX2 come from one run
// of one binary. The report's context names the scan chosen (`engine_scan`).

#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"  // every heap allocation in this binary is counted
#include "ReferenceMatcher.h"
#include "engine/Accept.h"
#include "engine/Scan.h"

namespace {

struct Case {
  std::string name;
  std::string expression;
  std::string input;
  std::int32_t expected = 0;  // the engine's verdict
  bool eachScan = false;      // also run with each version of the scan
};

// Lower-case letters from a fixed linear congruential stream: text-like, reproducible.
std::string letters(std::size_t length, std::uint32_t seed) {
  std::string out(length, ' ');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>('a' + (seed >> 16) % 26);
  }
  return out;
}

// "a", then letters, then an ending that the expression a*o?d takes or refuses.
std::string aoqd(std::size_t size, bool match) {
  std::string out = letters(size, 12345);
  out.front() = 'a';
  out.replace(size - 3, 3, match ? "oxd" : "oxe");
  return out;
}

std::vector<Case> cases() {
  constexpr std::size_t KiB = 1024;
  return {
      {"aoqd/64KiB/match", "a*o?d", aoqd(64 * KiB, true)},
      {"aoqd/64KiB/nomatch", "a*o?d", aoqd(64 * KiB, false)},
      {"aoqd/1MiB/match", "a*o?d", aoqd(1024 * KiB, true), 0, true},
      {"aoqd/1MiB/nomatch", "a*o?d", aoqd(1024 * KiB, false), 0, true},
      {"letters1000", std::string(1000, 'a'), std::string(1000, 'a')},
      {"stars333", std::string(333, '*') + "a", std::string(1000, 'b') + "a", 0, true},
      {"emptyinput", "a*o?d", ""},
  };
}

using Matcher = std::function<std::int32_t(const Case&)>;

// The scan accept() uses in the benchmarks that do not force one: the dispatch's choice,
// or QUORRIN_ENGINE_SCAN's.
engine::ScanLevel usual = engine::ScanLevel::sse2;

void measure(benchmark::State& state, const Case& c, const Matcher& matcher,
             std::optional<engine::ScanLevel> scan = std::nullopt) {
  engine::forceScan(scan.value_or(usual));
  if (matcher(c) != c.expected) {
    state.SkipWithError("the verdict differs from the engine's");
    return;
  }
  std::int64_t allocations = 0;
  for (auto _ : state) {
    const std::int64_t before = testsupport::allocationsSoFar();
    std::int32_t verdict = matcher(c);
    allocations += testsupport::allocationsSoFar() - before;
    benchmark::DoNotOptimize(verdict);
  }
  const double bytes = static_cast<double>(c.input.size());
  state.counters["bytes"] = bytes;
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  if (!c.input.empty()) {
    state.counters["time_per_byte"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  engine::forceScan(usual);
}

// Applies QUORRIN_ENGINE_SCAN, if set; false when it names no scan this processor has.
bool applyScanFromEnvironment() {
  const char* wanted = std::getenv("QUORRIN_ENGINE_SCAN");
  if (wanted == nullptr || *wanted == '\0') return true;
  for (const engine::ScanLevel level : engine::scanLevels) {
    if (engine::scanName(level) == wanted) return engine::forceScan(level);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (!applyScanFromEnvironment()) {
    std::fprintf(stderr, "QUORRIN_ENGINE_SCAN=%s: expected sse2, avx2 or avx512, one this processor supports\n",
                 std::getenv("QUORRIN_ENGINE_SCAN"));
    return 2;
  }
  usual = engine::chosenScan();
  std::string supported;
  for (const engine::ScanLevel level : engine::scanLevels) {
    if (engine::scanSupported(level)) {
      supported += (supported.empty() ? "" : " ") + std::string(engine::scanName(level));
    }
  }
  benchmark::AddCustomContext("engine_scan", std::string(engine::scanName(usual)));
  const char* forced = std::getenv("QUORRIN_ENGINE_SCAN");
  benchmark::AddCustomContext("engine_scan_forced", forced != nullptr && *forced != '\0' ? "yes" : "no");
  benchmark::AddCustomContext("engine_scans_supported", supported);

  static std::vector<Case> all = cases();
  for (Case& c : all) c.expected = engine::accept(c.expression, c.input);
  const std::vector<std::pair<std::string, Matcher>> matchers = {
      {"engine", [](const Case& c) { return engine::accept(c.expression, c.input); }},
      {"reference",
       [](const Case& c) {
         reference::Call<char> call;
         return call.accept(c.expression, c.input);
       }},
      {"fnmatch",
       [](const Case& c) { return fnmatch(c.expression.c_str(), c.input.c_str(), FNM_NOESCAPE) == 0 ? 1 : 0; }},
  };

  for (const Case& c : all) {
    for (const auto& [name, matcher] : matchers) {
      benchmark::RegisterBenchmark((c.name + "/" + name).c_str(), [&c, m = matcher](benchmark::State& state) {
        measure(state, c, m);
      })->Unit(benchmark::kMicrosecond);
    }
    if (!c.eachScan) continue;
    for (const engine::ScanLevel level : engine::scanLevels) {
      if (!engine::scanSupported(level)) continue;
      const std::string name = c.name + "/engine-" + std::string(engine::scanName(level));
      benchmark::RegisterBenchmark(name.c_str(), [&c, m = matchers.front().second, level](benchmark::State& state) {
        measure(state, c, m, level);
      })->Unit(benchmark::kMicrosecond);
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
