#!/usr/bin/env bash
# Measures how fast a bitmap converts compared with plainly reading it, the
# peak memory of one 4096 x 4096 conversion, whole vorlent-convert processes
# against a floor program that does only their file work, and one picture
# saved four ways (24-bit and 32-bit bitmap, RGB and RGBA PNG): each bitmap
# against its floor, each PNG against libspng's bare row decode of the same
# file and against Pillow only opening and decoding it; a batch of 1000
# small PNGs on one thread and on every core. A native Release
# build; the figures printed are medians over the repetitions.
# Usage: bench.sh [REPETITIONS] (default 5). Scratch files go to a new folder
# under $VORLENT_BENCH_DIR, or under the system's temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
repetitions=${1:-5}

scripts/install-deps.sh native

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" >/dev/null

# Every figure is the median of the repetitions; all runs are kept in JSON.
build/bench/bench/vorlent-bench \
  --benchmark_repetitions="$repetitions" \
  --benchmark_display_aggregates_only=true \
  --benchmark_out=build/bench/results.json \
  --benchmark_out_format=json |
  grep -v -E '_(mean|stddev|cv) '

build/bench/bench/vorlent-peak-memory 4096 4096 200

# Whole processes, taking turns with the floor in every round.
echo
build/bench/bench/vorlent-process-bench --rounds "$repetitions" build/bench/bench/vorlent-floor \
  build/bench/cli/vorlent-convert

# One picture, four formats, whole processes in interleaved rounds.
echo
# Pillow comes from Debian (python3-pil), for the system's own Python.
/usr/bin/python3 bench/formats_bench.py build/bench "$repetitions"

# A batch of small pictures on one thread and on every core, whole
# processes in interleaved rounds, the outputs compared.
echo
/usr/bin/python3 bench/batch_bench.py build/bench "$repetitions"
