#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts the local Firebird server and
# runs the whole suite.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/scripts/install.sh"
bash "$here/scripts/build.sh"
# shellcheck disable=SC1091
. "$here/scripts/start-firebird.sh"
cd "$here/build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
