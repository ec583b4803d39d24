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
folder=$(realpath -m "$1") hostfolder=$(realpath -m "$2")
mkdir -p "$folder" "$hostfolder"
prefix=""
[ -n "$server" ] && prefix="$server:"

# Keys of section DB, in the order of the store list, then the support database.
keys=(VELDRA MOVILTA NORVALE LIMBARA SERTAVO OLIRA CICLOVIX CV-SERTAVO CV-MARUJA CVR-1 CVT-1
      TRILHAX ZABELIM SUPORTE)
script=$(mktemp)
trap 'rm -f "$script"' EXIT
ini="[DB]"
for key in "${keys[@]}"; do
  file="$folder/$(echo "$key" | tr 'A-Z' 'a-z').fdb"
  rm -f "$file"
  schema="$here/db/store.sql"
  if [ "$key" = SUPORTE ]; then schema="$here/db/support.sql"; fi
  {
    echo "create database '$prefix$file' page_size 8192 default character set win1252;"
    echo "input '$schema';"
    echo "commit;"
  } >>"$script"
  ini+=$'\r\n'"$key=$prefix$file"
done
isql-fb -q -b -i "$script" >/dev/null
printf '%s\r\n' "$ini" >"$hostfolder/dbconfig.ini"
