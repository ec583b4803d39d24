#!/usr/bin/env bash
# Configures and builds into build/ (Ninja).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Line tables are debug information enough for a backtrace, and compile a fifth faster.
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$here/build" --parallel "$(nproc)"
