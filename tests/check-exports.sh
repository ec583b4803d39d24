#!/usr/bin/env bash
# The plug-in exports exactly its five entry points; the host exports "SetLibOpen".
set -euo pipefail
plugin="$1" host="$2"
exports=$(nm -D --defined-only "$plugin" | awk '$2 ~ /^[TW]$/ {print $3}' | sort)
expected=$(printf '%s\n' CallProc Category CategoryIcon Description SelectIcon | sort)
if [ "$exports" != "$expected" ]; then
  echo "exports do plug-in:"; echo "$exports"; exit 1
fi
# The whole list first, then the search: grep -q stops reading at its first match, and
# the writer killed by SIGPIPE would fail the pipeline under pipefail.
host_exports=$(nm -D --defined-only "$host" | awk '{print $3}')
grep -qx SetLibOpen <<<"$host_exports" || { echo "o hospedeiro não exporta SetLibOpen"; exit 1; }
