#!/usr/bin/env bash
# Builds and runs every test:
#  - the in-process and host-level suites and the checks of the build
#    scripts (Release, GCC);
#  - the in-process suite again under AddressSanitizer and
#    UndefinedBehaviorSanitizer, the VST3 and CLAP host-level suites against
#    plug-ins built with both, plus a bounded fuzzing run of the state
#    restore (clang, libFuzzer);
#  - the in-process suite under ThreadSanitizer (clang);
#  - Steinberg's VST3 validator on the Linux bundle;
#  - the release artifacts (scripts/release.sh, which builds the Windows
#    bundle too);
#  - the Windows x64 bundle and CLAP plug-in under Wine: the host suites,
#    the module file, the output against the Linux build's and between the
#    formats, and the editor in a real window on a virtual screen;
#  - the Linux arm64 build under QEMU: the in-process, VST3, CLAP and LV2
#    suites, Steinberg's validator, and the output against the x86-64
#    build's;
#  - the artifacts as users install them: the Debian package (lintian, its
#    files, the validator on its bundle), the Linux tarball's install.sh, and
#    the Windows installer under Wine (install, upgrade, the validator and
#    the host suite on what it installed, uninstall).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${VORTELLINE_BUILD_DIR:-build}"
ASAN_BUILD_DIR="${VORTELLINE_ASAN_BUILD_DIR:-build-asan}"
TSAN_BUILD_DIR="${VORTELLINE_TSAN_BUILD_DIR:-build-tsan}"
WINDOWS_BUILD_DIR="${VORTELLINE_WINDOWS_BUILD_DIR:-build-windows}"
ARM64_BUILD_DIR="${VORTELLINE_ARM64_BUILD_DIR:-build-arm64}"
DIST_DIR="${VORTELLINE_DIST_DIR:-$PWD/dist}"
FUZZ_SECONDS="${VORTELLINE_FUZZ_SECONDS:-60}"

# Lets clones in other folders share compiled objects.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

bash scripts/install-deps.sh test windows-test arm64-test release-test

# Each configure below states every option that decides which suites a build
# folder has (the top CMakeLists.txt's options, VORTELLINE_SANITIZERS and,
# for the Windows build, VORTELLINE_REQUIRE_LINUX_COMPARISON), so a value
# cached in an old build folder by another command cannot drop a suite.
configure_clang() {
    local dir="$1" sanitizers="$2" fuzzer="$3" host_tests="$4"
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORTELLINE_BUILD_TESTS=ON -DVORTELLINE_BUILD_TOOLS=OFF -DVORTELLINE_BUILD_HOST_TESTS="$host_tests" \
        -DVORTELLINE_BUILD_VALIDATOR=OFF -DVORTELLINE_BUILD_BENCHMARKS=OFF \
        -DVORTELLINE_SANITIZERS="$sanitizers" -DVORTELLINE_BUILD_FUZZER="$fuzzer" \
        -DVORTELLINE_FUZZ_SECONDS="$FUZZ_SECONDS" >/dev/null
}

echo "== AddressSanitizer, UndefinedBehaviorSanitizer and fuzzing"
configure_clang "$ASAN_BUILD_DIR" address,undefined ON ON
cmake --build "$ASAN_BUILD_DIR" --target vortelline_tests vortelline_host_tests vortelline_clap_tests vortelline_state_fuzzer
ASAN_OPTIONS=detect_leaks=1 "$ASAN_BUILD_DIR/tests/vortelline_tests" --gtest_brief=1
ASAN_OPTIONS=detect_leaks=1 "$ASAN_BUILD_DIR/tests/vortelline_host_tests" --gtest_brief=1
ASAN_OPTIONS=detect_leaks=1 "$ASAN_BUILD_DIR/tests/clap/vortelline_clap_tests" --gtest_brief=1
ctest --test-dir "$ASAN_BUILD_DIR" -R StateChunkFuzzer --output-on-failure --no-tests=error

echo "== ThreadSanitizer"
configure_clang "$TSAN_BUILD_DIR" thread OFF OFF
cmake --build "$TSAN_BUILD_DIR" --target vortelline_tests
TSAN_OPTIONS=halt_on_error=1 "$TSAN_BUILD_DIR/tests/vortelline_tests" --gtest_brief=1

echo "== Release build, all tests"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVORTELLINE_BUILD_TESTS=ON -DVORTELLINE_BUILD_TOOLS=ON -DVORTELLINE_BUILD_HOST_TESTS=ON \
    -DVORTELLINE_BUILD_VALIDATOR=ON -DVORTELLINE_BUILD_BENCHMARKS=OFF \
    -DVORTELLINE_SANITIZERS= -DVORTELLINE_BUILD_FUZZER=OFF >/dev/null
cmake --build "$BUILD_DIR"
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error

echo "== Linux arm64 under QEMU"
cmake -S . -B "$ARM64_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
    -DVORTELLINE_BUILD_TESTS=ON -DVORTELLINE_BUILD_TOOLS=ON -DVORTELLINE_BUILD_HOST_TESTS=ON \
    -DVORTELLINE_BUILD_VALIDATOR=ON -DVORTELLINE_BUILD_BENCHMARKS=OFF \
    -DVORTELLINE_SANITIZERS= -DVORTELLINE_BUILD_FUZZER=OFF \
    -DVORTELLINE_LINUX_BUILD_DIR="$(realpath -m "$BUILD_DIR")" -DVORTELLINE_REQUIRE_LINUX_COMPARISON=ON >/dev/null
cmake --build "$ARM64_BUILD_DIR"
ctest --test-dir "$ARM64_BUILD_DIR" --output-on-failure --no-tests=error

echo "== Release artifacts"
VORTELLINE_BUILD_DIR="$BUILD_DIR" VORTELLINE_WINDOWS_BUILD_DIR="$WINDOWS_BUILD_DIR" \
    VORTELLINE_ARM64_BUILD_DIR="$ARM64_BUILD_DIR" VORTELLINE_DIST_DIR="$DIST_DIR" bash scripts/release.sh

echo "== Windows x64 under Wine"
cmake -S . -B "$WINDOWS_BUILD_DIR" \
    -DVORTELLINE_BUILD_TESTS=ON -DVORTELLINE_BUILD_TOOLS=ON -DVORTELLINE_BUILD_HOST_TESTS=ON \
    -DVORTELLINE_BUILD_VALIDATOR=ON -DVORTELLINE_BUILD_BENCHMARKS=OFF \
    -DVORTELLINE_SANITIZERS= -DVORTELLINE_BUILD_FUZZER=OFF \
    -DVORTELLINE_LINUX_BUILD_DIR="$(realpath -m "$BUILD_DIR")" -DVORTELLINE_REQUIRE_LINUX_COMPARISON=ON >/dev/null
cmake --build "$WINDOWS_BUILD_DIR"
# Wine's processes of one prefix share the size of the first screen one of
# them opened: room for the editor at 200 %.
xvfb-run -a -s "-screen 0 1024x1024x24" ctest --test-dir "$WINDOWS_BUILD_DIR" --output-on-failure --no-tests=error

echo "== Release artifacts as users install them"
cmake -S tests/release -B "$BUILD_DIR/release-tests" -DVORTELLINE_DIST_DIR="$(realpath -m "$DIST_DIR")" \
    -DVORTELLINE_BUILD_DIR="$(realpath -m "$BUILD_DIR")" -DVORTELLINE_WINDOWS_BUILD_DIR="$(realpath -m "$WINDOWS_BUILD_DIR")" \
    -DVORTELLINE_ARM64_BUILD_DIR="$(realpath -m "$ARM64_BUILD_DIR")" >/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$BUILD_DIR/release-tests" --output-on-failure --no-tests=error
