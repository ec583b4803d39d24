#!/usr/bin/env bash
# create-chain.sh in a folder whose name holds a quote and a semicolon: every database is
# created, has its schema and is listed in dbconfig.ini under that very name.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
base=$(mktemp -d /tmp/quiravo-quoted-XXXXXX)
trap 'rm -rf "$base"' EXIT
chmod 0777 "$base"
folder="$base/o'brien'; drop table produtos; --"
bash "$here/scripts/create-chain.sh" --server localhost "$folder" "$base/host"
count=$(ls "$folder"/*.fdb | wc -l)
[ "$count" -eq 14 ] || { echo "esperados 14 bancos, há $count" >&2; exit 1; }
grep -qF "VELDRA=localhost:$folder/veldra.fdb" "$base/host/dbconfig.ini"
# Each table is there and empty. isql's output is read whole before it is looked at: a
# reader that stops at its first match (grep -q) would leave isql writing into a closed
# pipe, and under pipefail that SIGPIPE fails the script now and then.
empty() {
  local out
  echo "select count(*) from $2;" >"$base/q.sql"
  out=$(isql-fb -q -b -i "$base/q.sql" "localhost:$folder/$1")
  [ "$(awk 'NF == 1 && $1 ~ /^[0-9]+$/ {print $1}' <<<"$out")" = 0 ] ||
    { echo "$1: $2 não está vazia: $out" >&2; exit 1; }
}
empty veldra.fdb produtos
empty suporte.fdb valores_padrao
