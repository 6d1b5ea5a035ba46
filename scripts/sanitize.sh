#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# (g++) into build-asan/ and runs every test there, the end-to-end tests of
# the real programs included. The first sanitizer report fails the run; leaks
# inside system libraries listed in tests/sanitizers/lsan.supp are not reported.
# Ends with one line saying what ran and what it found; exit code 0 only when
# nothing was found. Extra arguments go to ctest (e.g. -R platform).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD_DIR:-$root/build-asan}

"$root/scripts/deps.sh" build programs desktop tests compositors sanitizers

# -O1 with line tables only: a third faster to compile than -O2 -g, and the
# reports still name functions, files and lines. Assertions stay on. The
# engine's library keeps its own -O2 (engine/CMakeLists.txt); docs/building.md,
# "Optimisation levels", lists what each build compiles with.
sanitizers="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DQUORRIN_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Every process the tests start inherits these, the programs run by the
# end-to-end tests included.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0

log=$build/sanitize-ctest.log
set +e
(cd "$build" && ctest --output-on-failure --timeout 600 -j"$(nproc)" "$@") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2/p' "$log" | tail -1)
failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -1)
reports=$(grep -cE '^==[0-9]+==ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" || true)
if [ "$status" -eq 0 ]; then
  echo "Sanitizer stage: ${total:-?} tests ran built with ASan+UBSan (g++) in $build: all passed, no sanitizer report."
else
  echo "Sanitizer stage: ${total:-?} tests ran built with ASan+UBSan (g++) in $build: ${failed:-?} failed, $reports sanitizer report(s); see the output above or $log." >&2
  exit 1
fi
