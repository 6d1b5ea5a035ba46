#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for
# FUZZ_SECONDS seconds (default 60) from a scratch copy of its committed corpus
# in tests/fuzz/corpus/, so the committed corpus is never changed. Prints one
# line per target with its executions and coverage, and what it found; exit
# code 0 only when no target found anything. An input that fails is kept in
# build-fuzz/fuzz-findings/<target>/ with the command that reproduces it.
#
#   scripts/fuzz.sh                  engine, reader and loader in turn
#   scripts/fuzz.sh loader           one target
#   FUZZ_SECONDS=600 scripts/fuzz.sh engine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
((${#targets[@]})) || targets=(engine reader loader)
for target in "${targets[@]}"; do
  case "$target" in
    engine | reader | loader) ;;
    *) echo "error: unknown fuzz target '$target'; expected engine, reader or loader" >&2; exit 2 ;;
  esac
done

"$root/scripts/deps.sh" build programs fuzz

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQUORRIN_FUZZ=ON \
  >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fuzz=$root/tests/fuzz
found=0
for target in "${targets[@]}"; do
  case "$target" in
    engine) dict=$fuzz/engine.dict; max_len=1100 ;;
    *) dict=$fuzz/form.dict; max_len=4096 ;;
  esac
  corpus=$scratch/$target
  cp -r "$fuzz/corpus/$target" "$corpus"
  seeds=$(find "$corpus" -type f | wc -l)
  findings=$build/fuzz-findings/$target
  mkdir -p "$findings"
  log=$build/fuzz-$target.log
  set +e
  "$build/tests/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -max_len="$max_len" -timeout=25 \
    -rss_limit_mb=2048 -dict="$dict" -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1
  status=$?
  set -e
  # A run that stops early may print no statistics and no coverage.
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  coverage=$( (grep -oE '(cov|ft): [0-9]+' "$log" || true) | tail -2 | tr '\n' ' ' | sed 's/ $//')
  inputs=$(find "$corpus" -type f | wc -l)
  summary="fuzz $target: ${seconds} s, ${executions:-?} executions, ${coverage:-no coverage figures}, corpus $seeds -> $inputs inputs"
  if [ "$status" -eq 0 ]; then
    echo "$summary: no finding."
  else
    found=1
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -1 || true)
    grep -E '^==[0-9]+==ERROR|runtime error:|fuzz check failed|SUMMARY:' "$log" | head -5 >&2 || true
    echo "$summary: FOUND a failing input (exit code $status): ${artifact:-see $log}." >&2
    if [ -n "$artifact" ]; then
      echo "  reproduce: $build/tests/fuzz/fuzz_$target $artifact    (full log: $log)" >&2
    fi
  fi
done
exit "$found"
