#pragma once
// What the fuzz targets share: a check that stops the run with a message (the
// fuzzer then keeps the input as a crash), and the hooks both drivers call.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Stops the process when `condition` fails, saying what was expected.
#define FUZZ_CHECK(condition, ...)                                   \
  do {                                                               \
    if (!(condition)) {                                              \
      std::fprintf(stderr, "fuzz check failed: %s\n  ", #condition); \
      std::fprintf(stderr, __VA_ARGS__);                             \
      std::fputc('\n', stderr);                                      \
      std::abort();                                                  \
    }                                                                \
  } while (false)

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
