#pragma once
// The linear scan of the live list, in one version per instruction set, and which of
// them the run uses.
//
// Every version compares the places one by one from place 1 in effect: it writes the
// state it looks for into the spare place just past the list, compares whole blocks
// of places until a block holds that state, and answers whether the first place that
// holds it lies before the spare one. A list of fewer than shortList places is scanned
// one place at a time; a longer one with vectors, in blocks of whole 64-byte lines:
//
//   sse2    8 places a vector, four vectors (32 places) a block; x86-64's baseline,
//           plain C++ elsewhere (32-bit x86 built for i686, as the Windows build is,
//           does not assume SSE2)
//   avx2    16 places a vector, four vectors (64 places) a block
//   avx512  32 places a vector, two vectors (64 places) a block (AVX-512F and
//           AVX-512BW); with 128 places a block, the lists of 300 or so places that
//           runs of stars keep compared more places past the one found than they saved
//           in loop turns (measured with bench/run.sh on an AMD Zen 4)
//
// A block may read past the spare place, up to blockLimit - 1 places further; the
// live table is sized for that (see liveCapacity in Run.h). Only the spare place is
// ever written. A block that holds the state and ends before the spare place answers
// at once; only the block that holds the spare place looks for the first place.
//
// Only the long scans use the wider instruction sets, enabled for those functions alone
// (gnu::target), so the program as a whole stays built for the baseline. The run is a
// template over the version (Run::accept<Scan>), so each of its instantiations calls
// its own long scan directly; accept() picks the instantiation once per call, and the
// version once per process: the widest the processor supports (chosenScan). On 32-bit
// x86 too the wider versions are there, each enabled for its function alone, and
// chosen by the same test of the processor.

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_SCAN_AVX 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// A state number as the live list and the per-state records hold it. Every state of an
// automaton is at most stateLimit (1001), so 16 bits hold each one; halving the places
// doubles what one vector compare covers.
using Place = std::uint16_t;

enum class ScanLevel : std::uint8_t { sse2, avx2, avx512 };

inline constexpr ScanLevel scanLevels[] = {ScanLevel::sse2, ScanLevel::avx2, ScanLevel::avx512};

// "sse2", "avx2" or "avx512".
[[nodiscard]] std::string_view scanName(ScanLevel level) noexcept;

// Whether this processor (and its operating system) runs that version. sse2 always.
[[nodiscard]] bool scanSupported(ScanLevel level) noexcept;

// The widest version this processor supports.
[[nodiscard]] ScanLevel widestScan() noexcept;

// The version accept() uses: widestScan(), unless forceScan() chose another.
[[nodiscard]] ScanLevel chosenScan() noexcept;

// For tests and benchmarks only: makes accept() use `level` from now on, on every
// thread. Returns false, changing nothing, when the processor does not support it.
bool forceScan(ScanLevel level) noexcept;

namespace scan {

// Lists shorter than this are scanned one place at a time.
inline constexpr std::ptrdiff_t shortList = 16;

// The most places any version compares at once.
inline constexpr std::ptrdiff_t blockLimit = 64;

// Index of the first set bit of a compare mask of 16-bit lanes with two bits a lane,
// split in a low and a high half.
[[nodiscard]] inline std::ptrdiff_t firstLane(std::uint64_t low, std::uint64_t high) noexcept {
  return low != 0 ? __builtin_ctzll(low) / 2 : 32 + __builtin_ctzll(high) / 2;
}

// Each long scan is out of line, so that the short scan, which the runs use most, stays
// small. It starts on a 64-byte line: an inline function is emitted in its own section,
// which the linker places anywhere on 16 bytes, and its block loop then straddled two
// lines in some programs and not in others (a run with long lists took up to two
// fifths longer).

// The baseline version.
struct Sse2 {
  static constexpr ScanLevel level = ScanLevel::sse2;

  // clang-format off
  [[nodiscard, gnu::noinline, gnu::aligned(64)]]
  static bool scanLong(const Place* live, Place* end, Place x) noexcept {
    // clang-format on
    *end = x;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(static_cast<short>(x));
    for (;; live += 32) {
      const auto* block = reinterpret_cast<const __m128i*>(live);
      const __m128i h0 = _mm_cmpeq_epi16(_mm_loadu_si128(block), key);
      const __m128i h1 = _mm_cmpeq_epi16(_mm_loadu_si128(block + 1), key);
      const __m128i h2 = _mm_cmpeq_epi16(_mm_loadu_si128(block + 2), key);
      const __m128i h3 = _mm_cmpeq_epi16(_mm_loadu_si128(block + 3), key);
      if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3))) != 0) {
        if (end - live >= 32) return true;  // the spare place lies past this block
        const auto m0 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(h0)));
        const auto m1 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(h1)));
        const auto m2 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(h2)));
        const auto m3 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(h3)));
        return live + firstLane(m0 | m1 << 16 | m2 << 32 | m3 << 48, 0) != end;
      }
    }
#else
    while (*live != x) ++live;
    return live != end;
#endif
  }
};

#if defined(ENGINE_SCAN_AVX)
struct Avx2 {
  static constexpr ScanLevel level = ScanLevel::avx2;

  // clang-format off
  [[nodiscard, gnu::target("avx2"), gnu::noinline, gnu::aligned(64)]]
  static bool scanLong(const Place* live, Place* end, Place x) noexcept {
    // clang-format on
    *end = x;
    const __m256i key = _mm256_set1_epi16(static_cast<short>(x));
    for (;; live += 64) {
      const auto* block = reinterpret_cast<const __m256i*>(live);
      const __m256i h0 = _mm256_cmpeq_epi16(_mm256_loadu_si256(block), key);
      const __m256i h1 = _mm256_cmpeq_epi16(_mm256_loadu_si256(block + 1), key);
      const __m256i h2 = _mm256_cmpeq_epi16(_mm256_loadu_si256(block + 2), key);
      const __m256i h3 = _mm256_cmpeq_epi16(_mm256_loadu_si256(block + 3), key);
      if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(h0, h1), _mm256_or_si256(h2, h3))) != 0) {
        if (end - live >= 64) return true;  // the spare place lies past this block
        const auto m0 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(h0)));
        const auto m1 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(h1)));
        const auto m2 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(h2)));
        const auto m3 = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(h3)));
        return live + firstLane(m0 | m1 << 32, m2 | m3 << 32) != end;
      }
    }
  }
};

struct Avx512 {
  static constexpr ScanLevel level = ScanLevel::avx512;

  // clang-format off
  [[nodiscard, gnu::target("avx512f,avx512bw"), gnu::noinline, gnu::aligned(64)]]
  static bool scanLong(const Place* live, Place* end, Place x) noexcept {
    // clang-format on
    *end = x;
    const __m512i key = _mm512_set1_epi16(static_cast<short>(x));
    for (;; live += 64) {
      const auto* block = reinterpret_cast<const __m512i*>(live);
#if defined(__x86_64__)
      const std::uint64_t m0 = _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(block), key);
      const std::uint64_t m1 = _mm512_cmpeq_epi16_mask(_mm512_loadu_si512(block + 1), key);
      const std::uint64_t hits = m0 | m1 << 32;  // one bit a place
      if (hits != 0) return end - live >= 64 || live + __builtin_ctzll(hits) != end;
#else
      // 32-bit x86 keeps the two halves' masks apart, one bit a place each. Joined into
      // one 64-bit value, GCC 12 (i686) stored the first mask's 32 bits into a 64-bit
      // stack slot and read the other half of the slot unwritten: places were found
      // that were not in the list.
      const std::uint32_t m0 = _cvtmask32_u32(_mm512_cmpeq_epi16_mask(_mm512_loadu_si512(block), key));
      const std::uint32_t m1 = _cvtmask32_u32(_mm512_cmpeq_epi16_mask(_mm512_loadu_si512(block + 1), key));
      if ((m0 | m1) != 0)
        return end - live >= 64 || live + (m0 != 0 ? __builtin_ctz(m0) : 32 + __builtin_ctz(m1)) != end;
#endif
    }
  }
};
#endif

// isLive's scan over the places live[0] up to end (not included), in the version Scan.
// It writes x at *end, the spare place past the list, so the scan needs no bound check:
// x is live when the first place holding it lies before end. Appending x after a failed
// scan is then only moving end one place on. The run keeps end in a register this way,
// and shortEnd (live + shortList), up to where lists are short, too.
template <class Scan>
[[nodiscard, gnu::always_inline]] inline bool find(const Place* live, Place* end, const Place* shortEnd,
                                                   Place x) noexcept {
  if (end >= shortEnd) [[unlikely]]
    return Scan::scanLong(live, end, x);
  *end = x;
  while (*live != x) ++live;
  return live != end;
}

}  // namespace scan
}  // namespace engine
