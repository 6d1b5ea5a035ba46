#!/usr/bin/env bash
# Builds the engine benchmark (Release) and runs it with repetitions, interleaved at
# random, then prints the medians and the ratios we track. Not part of ./test.
#   bench/run.sh                      # 9 repetitions
#   REPETITIONS=15 bench/run.sh       # more
#   bench/run.sh --benchmark_filter=aoqd   # extra arguments go to the benchmark
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
repetitions=${REPETITIONS:-9}

cmake -S "$root" -B "$build" -DQUORRIN_PIECES=engine -DCMAKE_BUILD_TYPE=Release \
  -DQUORRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target engine_bench -j"$(nproc)"

json="$build/engine_bench.json"
"$build/bench/engine_bench" \
  --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json "$@"
python3 "$root/bench/ratios.py" "$json"
