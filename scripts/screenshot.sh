#!/usr/bin/env bash
# Opens the demo under a virtual X server and saves a screenshot of the screen.
#   screenshot.sh OUT.png [seconds to wait]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "$1") wait="${2:-8}"
xvfb-run -a -s "-screen 0 1366x768x24" bash -c "
  bash '$here/scripts/demo.sh' >/dev/null 2>&1 &
  sleep $wait
  import -window root '$out'
  kill %1 2>/dev/null || true"
echo "$out"
