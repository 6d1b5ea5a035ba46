#!/usr/bin/env bash
# Builds the engine benchmark (Release) and runs it with repetitions, interleaved at
# random, then prints the medians and the ratios we track. Not part of ./test.
#   bench/run.sh                      # 9 repetitions
#   REPETITIONS=15 bench/run.sh       # more
#   bench/run.sh --benchmark_filter=aoqd   # extra arguments go to the benchmark
#   BENCH_BUILD_DIR=/tmp/b bench/run.sh    # another build folder than build-bench/
#   QUORRIN_ENGINE_SCAN=sse2 bench/run.sh  # "engine" forced to one scan (sse2, avx2, avx512)
# Whatever "engine" uses, the cases we track also run forced to each scan the processor
# supports ("engine-sse2", ...); the summary starts with the scan the dispatch chose.
# The build folder is a Release tree of the engine alone, configured here: it has its
# own variable, so that BUILD_DIR (the main build of scripts/build.sh and ./test) is
# never reconfigured by a benchmark run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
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
