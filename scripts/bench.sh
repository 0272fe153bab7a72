#!/usr/bin/env bash
# Builds the benchmark in Release and prints ns per stereo frame for the
# plug-in's block path, for JUCE's own phaser and chorus and for Debian's caps
# LADSPA PhaserII and ChorusI, with the ratios,
# then how many instances one core runs at 48 kHz and the bytes a prepared
# processor allocates at 48 and 192 kHz. Also builds the hand-run check of
# the phaser's coefficients against the C library's tangent.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"

bash scripts/install-deps.sh bench
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTELLINE_BUILD_BENCHMARKS=ON
cmake --build "$BUILD_DIR" --target vortelline_bench vortelline_coefficient_check
"$BUILD_DIR/bench/vortelline_bench" --benchmark_min_time=0.5 "$@"
