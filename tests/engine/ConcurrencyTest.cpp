// accept keeps all its state in the call: calls on several threads at once give the
// verdicts that the same calls give one after another.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Accept.h"

namespace {

struct Case {
  std::string expression;
  std::string input;
};

// The seed is fixed, so every run has the same 404 cases: 400 short random ones and four long
// ones.
std::vector<Case> cases() {
  std::vector<Case> out;
  std::mt19937 rng(2026);
  const auto text = [&](std::string_view alphabet, std::size_t maxLength) {
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int i = 0; i < 400; ++i) out.push_back({text("ab*?", 12), text("ab", 16)});
  // A few long runs, so that calls overlap for a while.
  out.push_back({std::string(333, '*') + "a", std::string(300, 'b') + "a"});
  // Without the closing letter this long run ends in 0, where the one before it ends in 1.
  out.push_back({std::string(333, '*') + "a", std::string(300, 'b')});
  out.push_back({"a*o?d", "a" + std::string(100000, 'x') + "oid"});
  out.push_back({std::string(1000, 'a'), std::string(1000, 'a')});
  return out;
}

TEST(Concurrency, CallsOnSeveralThreadsGiveTheSerialVerdicts) {
  const std::vector<Case> all = cases();
  std::vector<std::int32_t> serial;
  std::vector<std::int32_t> serialWide;
  for (const Case& c : all) {
    serial.push_back(engine::accept(c.expression, c.input));
    serialWide.push_back(engine::accept(std::u32string(c.expression.begin(), c.expression.end()),
                                        std::u32string(c.input.begin(), c.input.end())));
  }

  constexpr int threadCount = 4;
  // Sized before any thread starts: each thread writes only its own row, one element per case, so
  // no lock is needed and nothing is reallocated under a running thread.
  std::vector<std::vector<std::int32_t>> results(threadCount, std::vector<std::int32_t>(all.size()));
  std::vector<std::vector<std::int32_t>> wideResults = results;
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    // t is copied because the loop changes it while the thread runs; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      // Each thread starts at a different case, so different calls overlap.
      for (std::size_t k = 0; k < all.size(); ++k) {
        // With 404 cases and four threads the starts are 0, 101, 202 and 303; the remainder wraps
        // round, so each thread still covers every case once.
        const std::size_t i = (k + static_cast<std::size_t>(t) * all.size() / threadCount) % all.size();
        const Case& c = all[i];
        results[static_cast<std::size_t>(t)][i] = engine::accept(c.expression, c.input);
        wideResults[static_cast<std::size_t>(t)][i] = engine::accept(
            std::u32string(c.expression.begin(), c.expression.end()), std::u32string(c.input.begin(), c.input.end()));
      }
    });
  }
  // Joining comes before the results are read: it makes each thread's writes visible here, and
  // destroying an unjoined thread would end the program.
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < threadCount; ++t) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(results[static_cast<std::size_t>(t)][i], serial[i])
          << "thread " << t << ", expression \"" << all[i].expression << "\", input \"" << all[i].input << '"';
      EXPECT_EQ(wideResults[static_cast<std::size_t>(t)][i], serialWide[i])
          << "thread " << t << ", code points, expression \"" << all[i].expression << '"';
    }
  }
}

}  // namespace
