#!/usr/bin/env bash
# Creates a chain of thirteen store databases and the support database with the ERP
# schema of db/, and writes a "dbconfig.ini" pointing at them.
#
#   create-chain.sh [--server ADDRESS] FOLDER HOSTFOLDER
#
# --server  create them through that Firebird server (the folder must be writable by the
#           firebird user); without it the files are created embedded, in-process.
# `quiravo demo-data` fills them with the demo data set.
# The SYSDBA credentials for a server come from ISC_USER / ISC_PASSWORD.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
server=""
while [ $# -gt 0 ]; do
  case "$1" in
    --server) server="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || { echo "uso: $0 [--server ENDERECO] PASTA PASTA_DO_HOSPEDEIRO" >&2; exit 2; }
# The server's address is written into isql's text: only a host name or address, with an
# optional /port, may go there.
if [ -n "$server" ] && ! [[ "$server" =~ ^[A-Za-z0-9._-]+(/[0-9]+)?$ ]]; then
  echo "create-chain.sh: endereço de servidor inválido: $server" >&2; exit 2
fi
folder=$(realpath -m "$1") hostfolder=$(realpath -m "$2")
case "$folder$hostfolder" in
  *$'\n'*|*$'\r'*) echo "create-chain.sh: a pasta não pode ter quebra de linha no nome" >&2; exit 2 ;;
esac
mkdir -p "$folder" "$hostfolder"
prefix=""
[ -n "$server" ] && prefix="$server:"

# No path given by the caller ever becomes isql text, where a quote would end the string
# and the rest run as SQL: each database is created under a name of our own in a fresh
# temporary folder, filled by isql with the schema and the database named as arguments,
# and then moved to its place.
staging=$(mktemp -d /tmp/quiravo-chain-XXXXXX)
trap 'rm -rf "$staging"' EXIT
[ -n "$server" ] && chmod 0777 "$staging"

# Keys of section DB, in the order of the store list, then the support database.
keys=(VELDRA MOVILTA NORVALE LIMBARA SERTAVO OLIRA CICLOVIX CV-SERTAVO CV-MARUJA CVR-1 CVT-1
      TRILHAX ZABELIM SUPORTE)
create="$staging/create.sql"
for key in "${keys[@]}"; do
  name="$(echo "$key" | tr 'A-Z' 'a-z').fdb"
  echo "create database '$prefix$staging/$name' page_size 8192 default character set win1252;" >>"$create"
  echo "commit;" >>"$create"
done
isql-fb -q -b -i "$create" >/dev/null
ini="[DB]"
for key in "${keys[@]}"; do
  name="$(echo "$key" | tr 'A-Z' 'a-z').fdb"
  schema="$here/db/store.sql"
  if [ "$key" = SUPORTE ]; then schema="$here/db/support.sql"; fi
  isql-fb -q -b -i "$schema" "$prefix$staging/$name" >/dev/null
  rm -f "$folder/$name"
  mv "$staging/$name" "$folder/$name"
  ini+=$'\r\n'"$key=$prefix$folder/$name"
done
printf '%s\r\n' "$ini" >"$hostfolder/dbconfig.ini"
