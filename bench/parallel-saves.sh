#!/usr/bin/env bash
# Saves of one product family at one store from 2, 4 and 8 processes at once, ROUNDS
# rounds each, through `quiravo price`; prints the share of saves that failed and how
# many of those failed on an update conflict. Needs the local server
# (. scripts/start-firebird.sh) and a build (scripts/build.sh).
#
#   bench/parallel-saves.sh [ROUNDS] [PROCESSES...]     (default: 50 rounds, 2 4 8)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quiravo="${QUIRAVO_BIN:-$here/build/src/cli/quiravo}"
rounds=${1:-50}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2 4 8)
: "${ISC_USER:?rode antes: . scripts/start-firebird.sh}" "${ISC_PASSWORD:?}"

work=$(mktemp -d /tmp/quiravo-parallel-XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
chmod 0777 "$work"
bash "$here/scripts/create-chain.sh" --server localhost "$work/chain" "$work/host"
"$quiravo" demo-data --config "$work/host/dbconfig.ini" --products 20 --orders 20 \
  --stores VELDRA,SUPORTE 2>/dev/null
# The server's user gets the demo user's permissions.
echo "update propriedade set valor = valor || ', $ISC_USER, ' || upper('$ISC_USER'); commit;" >"$work/grant.sql"
isql-fb -q -b -i "$work/grant.sql" "localhost:$work/chain/suporte.fdb"

# 1000005 heads a family with a 50000 row (and its 80000 mirror): a save writes the
# reference row, the group rows, the calculation records and the promotion tables.
code=1000005
printf '%-10s %-8s %-8s %-10s %s\n' processes saves failed conflicts "failure rate"
for n in "${counts[@]}"; do
  failed=0 conflicts=0 total=0
  for round in $(seq 1 "$rounds"); do
    pids=()
    for p in $(seq 1 "$n"); do
      cash=$(printf '%d,%02d' $((100 + p)) $((round % 100)))
      "$quiravo" price --host-dir "$work/host" --store VELDRA --code "$code" --cash "$cash" \
        --yes >/dev/null 2>"$work/err.$p" &
      pids+=($!)
    done
    for p in $(seq 1 "$n"); do
      total=$((total + 1))
      if ! wait "${pids[$((p - 1))]}"; then
        failed=$((failed + 1))
        grep -q "update conflicts with concurrent update" "$work/err.$p" && conflicts=$((conflicts + 1))
      fi
    done
  done
  printf '%-10s %-8s %-8s %-10s %s%%\n' "$n" "$total" "$failed" "$conflicts" \
    "$(awk -v f="$failed" -v t="$total" 'BEGIN { printf "%.1f", 100 * f / t }')"
done
