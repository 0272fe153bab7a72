#!/usr/bin/env bash
# Builds and runs every test: the in-process and host-level suites, and a
# bounded fuzzing run of the state restore under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
FUZZ_BUILD_DIR="${VORTELLINE_FUZZ_BUILD_DIR:-build-fuzz}"
FUZZ_SECONDS="${VORTELLINE_FUZZ_SECONDS:-60}"

bash scripts/install-deps.sh test

CC=clang-14 CXX=clang++-14 cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORTELLINE_BUILD_TESTS=OFF -DVORTELLINE_BUILD_TOOLS=OFF -DVORTELLINE_BUILD_FUZZER=ON -DVORTELLINE_SANITIZERS=address,undefined \
    -DVORTELLINE_FUZZ_SECONDS="$FUZZ_SECONDS"
cmake --build "$FUZZ_BUILD_DIR" --target vortelline_state_fuzzer
ctest --test-dir "$FUZZ_BUILD_DIR" --output-on-failure

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure
