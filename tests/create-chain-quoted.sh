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
echo "select count(*) from produtos;" >"$base/q.sql"
isql-fb -q -b -i "$base/q.sql" "localhost:$folder/veldra.fdb" | grep -q 0
echo "select count(*) from valores_padrao;" >"$base/q.sql"
isql-fb -q -b -i "$base/q.sql" "localhost:$folder/suporte.fdb" | grep -q 0
