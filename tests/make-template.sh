#!/usr/bin/env bash
# Builds the template chain on the local server that the database tests copy.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder="$1"
if [ -z "${ISC_PASSWORD:-}" ]; then
  echo "ISC_PASSWORD não definido: rode os testes com scripts/test.sh (ele inicia o servidor)" >&2
  exit 1
fi
if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  echo "O servidor Firebird não está rodando em localhost:3050 (scripts/start-firebird.sh)" >&2
  exit 1
fi
rm -rf "$folder"
mkdir -p "$folder/host"
chown firebird:firebird "$folder" 2>/dev/null || chmod 0777 "$folder"
bash "$here/scripts/create-chain.sh" --server localhost "$folder" "$folder/host"
