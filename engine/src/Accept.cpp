/*
 * Runs both accept overloads, for bytes and for char32_t, through one template that reads the
 * process-wide scan level and passes it to acceptObserved. The level sits in one atomic, filled
 * from the processor's features on first use. Each call reads it once, so forceScan affects later
 * calls and never switches a run midway.
 */
#include "engine/Accept.h"

#include <atomic>

#include "engine/Run.h"
#include "engine/Scan.h"

namespace engine {
namespace {

// The version of the scan accept() uses. Chosen when first asked for; only forceScan
// changes it afterwards.
std::atomic<ScanLevel>& chosen() noexcept {
  static std::atomic<ScanLevel> level{widestScan()};
  return level;
}

template <class Char>
std::int32_t acceptUnobserved(std::basic_string_view<Char> expression, std::basic_string_view<Char> input) {
  NoObserver none;
  return acceptObserved(chosenScan(), expression, input, none);
}

}  // namespace

std::string_view scanName(ScanLevel level) noexcept {
  switch (level) {
    case ScanLevel::avx2:
      return "avx2";
    case ScanLevel::avx512:
      return "avx512";
    default:
      return "sse2";
  }
}

bool scanSupported(ScanLevel level) noexcept {
#if defined(ENGINE_SCAN_AVX)
  __builtin_cpu_init();
  switch (level) {
    case ScanLevel::avx2:
      return __builtin_cpu_supports("avx2");
    case ScanLevel::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    default:
      return true;
  }
#else
  return level == ScanLevel::sse2;
#endif
}

ScanLevel widestScan() noexcept {
  ScanLevel widest = ScanLevel::sse2;
  for (const ScanLevel level : scanLevels) {
    // scanLevels runs from narrowest to widest, so the last supported level wins; reordering that
    // array would change the choice.
    if (scanSupported(level)) widest = level;
  }
  return widest;
}

ScanLevel chosenScan() noexcept { return chosen().load(std::memory_order_relaxed); }

bool forceScan(ScanLevel level) noexcept {
  // acceptObserved does not check support itself, so an unsupported level stored here would
  // execute illegal instructions.
  if (!scanSupported(level)) return false;
  // Relaxed order is enough because no other data is published through the level.
  chosen().store(level, std::memory_order_relaxed);
  return true;
}

std::int32_t accept(std::string_view expression, std::string_view input) { return acceptUnobserved(expression, input); }

std::int32_t accept(std::u32string_view expression, std::u32string_view input) {
  return acceptUnobserved(expression, input);
}

}  // namespace engine
