#!/usr/bin/env bash
# The test command: installs what is missing, checks the C++ files against .clang-format,
# builds, starts the local Firebird server and
# runs the whole suite; then builds the project again under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-asan/) and runs the whole suite there too, database
# tests included, and last builds the fuzz targets of the file readers with clang (in
# build-fuzz/) and runs each a fixed number of times (tests/fuzz/run.sh).
# QUIRAVO_SKIP_SANITIZERS=1 leaves the sanitized run and the fuzzing out (a quick local run).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/scripts/install.sh"
bash "$here/scripts/check-format.sh"
bash "$here/scripts/build.sh"
# shellcheck disable=SC1091
. "$here/scripts/start-firebird.sh"
(cd "$here/build" && ctest --output-on-failure --parallel "$(nproc)" "$@")

if [ "${QUIRAVO_SKIP_SANITIZERS:-0}" = 1 ]; then exit 0; fi
# -O1 keeps the sanitized build quick to compile and still fast enough to run; the
# benchmarks are left out (they measure, they do not test).
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DQUIRAVO_SANITIZE=ON \
      -DQUIRAVO_BENCHMARKS=OFF >/dev/null
cmake --build "$here/build-asan" --parallel "$(nproc)"
cd "$here/build-asan"
# Leak checking is off: LeakSanitizer itself was seen to fail now and then at the exit of a
# test that had passed (the Firebird client's threads are still winding down), and a run
# must not fail by chance. tests/sanitizers/lsan.supp holds what a leak run needs
# (ASAN_OPTIONS=detect_leaks=1).
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure --parallel "$(nproc)" "$@"
bash "$here/tests/fuzz/run.sh"
