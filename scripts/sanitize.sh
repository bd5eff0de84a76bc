#!/usr/bin/env bash
# Builds the engines (text, tables, store, settings, archive, workbook, RTF) and their tests with
# AddressSanitizer + UndefinedBehaviorSanitizer and assertions live, in build-asan, and runs them:
# a bad read or a broken invariant fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f build-asan/CMakeCache.txt ]; then
  cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVATRIX_SANITIZE=ON \
        -DVATRIX_BUILD_BENCH=OFF
fi
# every test executable of the folders the sanitizer configuration takes (tests/CMakeLists.txt)
cmake --build build-asan -j "$(nproc)" --target vatrix_tests
export QT_QPA_PLATFORM=offscreen
# Qt keeps some allocations to the end of the process: leaks are not what this run looks for
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan
ctest --output-on-failure -j "$(nproc)"
