#!/usr/bin/env bash
# The main command: installs what is missing, builds, creates the embedded demo chain on
# first run (demo/ in the checkout) and opens the host program with the Quiravo window.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$here/scripts/install.sh"
bash "$here/scripts/build.sh"

demo="$here/demo"
hostdir="$here/build/host"
# Embedded Firebird: the files are opened in-process, no server. Its lock files go to a
# folder of ours; and no server credentials may be around, or a failed embedded open
# would silently fall back to the local server.
export FIREBIRD_LOCK="$demo/lock"
unset ISC_USER ISC_PASSWORD
mkdir -p "$FIREBIRD_LOCK"
# Qt wants a private runtime folder; the demo brings its own.
export XDG_RUNTIME_DIR="$demo/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
if [ ! -f "$demo/chain/.pronto" ]; then
  echo "Criando a rede de demonstração em $demo/chain ..." >&2
  rm -rf "$demo/chain"
  bash "$here/scripts/create-chain.sh" "$demo/chain" "$demo"
  "$here/build/src/cli/quiravo" demo-data --config "$demo/dbconfig.ini"
  touch "$demo/chain/.pronto"
fi
cp "$demo/dbconfig.ini" "$hostdir/dbconfig.ini"
# Buyers' spreadsheets for "Importar Excel" and the column layout that maps them; a layout
# the user has changed is kept.
mkdir -p "$demo/planilhas"
cp "$here/scripts/demo-files/compras-exemplo.xlsx" "$here/scripts/demo-files/compras-exemplo.csv" \
  "$demo/planilhas/"
[ -f "$hostdir/config_columns.ini" ] || cp "$here/scripts/demo-files/config_columns.ini" "$hostdir/"
# The embedded engine does not check passwords: the demo user needs none, but the host
# asks for one when it has none.
ISC_PASSWORD=demo exec "$hostdir/quiravo-host" --database "$demo/chain/veldra.fdb" \
  --user DEMO --open "$@"
