#!/usr/bin/env bash
# Runs the same commands with two builds of `quiravo` on two identical chains and shows
# every difference: what each `show`, `price`, `batch` and `calc` printed (its standard
# output, standard error and exit status) and then every row of every table of the
# fourteen databases. A change meant to keep behaviour must show none, or only the
# differences it intends.
#
#   compare-behaviour.sh OLD_QUIRAVO NEW_QUIRAVO [WORK_FOLDER]
#
# For example, with the program of the last commit built into /tmp/old:
#   git worktree add /tmp/old-tree HEAD~1 && bash /tmp/old-tree/scripts/build.sh
#   bash scripts/compare-behaviour.sh /tmp/old-tree/build/src/cli/quiravo build/src/cli/quiravo
#
# Both chains are filled by the new build's `demo-data` with the same seed, on the local
# server (started when it is not running). The moments written by a save (the time of
# day of a calculation record) are the only values masked; the day is kept. Exit status
# 0 when nothing differs, 1 when something does (the differences are printed), 2 for bad
# arguments.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -ge 2 ] || { echo "uso: $0 QUIRAVO_ANTIGO QUIRAVO_NOVO [PASTA]" >&2; exit 2; }
old=$(realpath "$1") new=$(realpath "$2")
[ -x "$old" ] && [ -x "$new" ] || { echo "compare-behaviour.sh: $1 ou $2 não é executável" >&2; exit 2; }
work=$(realpath -m "${3:-$(mktemp -d /tmp/quiravo-compare-XXXXXX)}")
products=${QUIRAVO_COMPARE_PRODUCTS:-1000}
seed=${QUIRAVO_COMPARE_SEED:-7}
# shellcheck disable=SC1091
. "$here/scripts/start-firebird.sh"
export QUIRAVO_LOCALE=pt_BR TZ=America/Sao_Paulo LC_ALL=C.UTF-8

# A time of day (of a timestamp, a TIME column, "Gravado: ... às 14:05").
mask_times='s/[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?/HH:MM:SS/g; s/ às [0-9]{2}:[0-9]{2}/ às HH:MM/g'

make_chain() {  # side
  local side=$1
  rm -rf "${work:?}/$side"
  mkdir -p "$work/$side/chain" "$work/$side/host" "$work/$side/home" "$work/$side/out"
  chmod 0777 "$work/$side/chain"
  bash "$here/scripts/create-chain.sh" --server localhost "$work/$side/chain" "$work/$side/host"
  cp "$here/scripts/demo-files/config_columns.ini" "$work/$side/host/"
  "$new" demo-data --config "$work/$side/host/dbconfig.ini" --products "$products" \
    --orders 3 --seed "$seed" >/dev/null
  # The commands run as the server's user (ISC_USER), who gets every permission.
  printf '%s\n' "update propriedade set valor = valor || ', $ISC_USER';" "commit;" |
    isql-fb -q "localhost:$work/$side/chain/suporte.fdb"
}

# The commands, one per line: the words after `quiravo`. @HOST is the side's host folder,
# @FILES the demo spreadsheets, @OUT a file of the side's output folder. Saves come in a
# fixed order, so each later command sees what the earlier ones wrote.
commands() {
  local stores=(VELDRA MOVILTA NORVALE LIMBARA SERTAVOA OLIRA CICLOVIX CV-SERTAVO CV-MARUJA
                CVR-1 CVT-1 TRILHAX ZABELIM)
  local codes=(1000001 1000002 1000005 1000010 1000020 1000025 1000033 1000100 5000020
               6000001 7000001 8000001 9000001 2999999)
  for s in VELDRA OLIRA CICLOVIX CV-MARUJA SERTAVOA; do
    for c in "${codes[@]}"; do echo "show --host-dir @HOST --store $s --code $c"; done
  done
  for s in "${stores[@]}"; do echo "show --host-dir @HOST --store $s --code 1000007"; done
  echo "show --host-dir @HOST --store VELDRA --code 1000001 --general-footer"
  echo "show --host-dir @HOST --store OLIRA --code 1000020 --general-footer"
  echo "show --host-dir @HOST --store VELDRA --code abc"
  echo "show --host-dir @HOST --store NENHUMA --code 1000001"
  echo "price --host-dir @HOST --store VELDRA --code 1000001 --cash 249,90 --dry-run --yes"
  echo "price --host-dir @HOST --store VELDRA --code 1000001 --cash 249,90 --yes"
  echo "price --host-dir @HOST --store VELDRA --code 1000001 --cash 251,37 --set eNF=120 --set eIPI_Entrada=5 --yes"
  echo "price --host-dir @HOST --store OLIRA --code 1000020 --cash 89,90 --set eQde501=2 --yes"
  echo "price --host-dir @HOST --store CICLOVIX --code 1000010 --cash 12,43 --yes"
  echo "price --host-dir @HOST --store CV-MARUJA --code 1000025 --cash 399,90 --yes"
  echo "price --host-dir @HOST --store SERTAVOA --code 7000001 --cash 150 --yes"
  echo "price --host-dir @HOST --store VELDRA --code 1000002 --cash 1 --yes"
  echo "price --host-dir @HOST --store VELDRA --code 1000002 --cash 1"
  echo "price --host-dir @HOST --store TRILHAX --code 1000033 --cash 77,77 --set eFrete=3 --yes"
  echo "price --host-dir @HOST --store ZABELIM --code 1000100 --cash 45 --dry-run --yes"
  for c in 1000001 1000020 1000025 1000010; do
    echo "show --host-dir @HOST --store VELDRA --code $c"
  done
  echo "batch --host-dir @HOST --store VELDRA --codes 1000001,1000020,1000025,9999999 --import-only --out @OUT/codes.xml"
  echo "batch --host-dir @HOST --store OLIRA --codes 1000003,1000004 --import-only"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.csv --import-only"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.xlsx --import-only --obey-minimum"
  echo "batch --host-dir @HOST --store OLIRA --spreadsheet @FILES/compras-exemplo.csv --import-only --increase 10"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.csv --dry-run --yes --out @OUT/dry.xml"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.csv --no-calculation --dry-run --yes --out @OUT/dry2.xml"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.csv --obey-minimum --dry-run --yes --out @OUT/dry3.xml"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.csv --obey-minimum --no-calculation --dry-run --yes --out @OUT/dry4.xml"
  echo "price --host-dir @HOST --store VELDRA --code 1000005 --cash 99 --set eNF=100 --set eIPI_Entrada=99999999999999 --dry-run --yes"
  echo "price --host-dir @HOST --store VELDRA --code 1000005 --cash 99 --set eQde503=0,5 --dry-run --yes"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.xlsx --yes --out @OUT/run1.xml"
  echo "batch --host-dir @HOST --store OLIRA --spreadsheet @FILES/compras-exemplo.csv --no-calculation --yes --keep-previous-prices --out @OUT/run2.xml"
  echo "batch --host-dir @HOST --store VELDRA --codes 1000005,1000006 --yes --out @OUT/run3.xml"
  echo "batch --host-dir @HOST --store VELDRA --list @OUT/codes.xml --import-only"
  echo "batch --host-dir @HOST --store VELDRA --spreadsheet @FILES/compras-exemplo.csv"
  for c in 1000020 5000020 1000025; do
    echo "show --host-dir @HOST --store VELDRA --code $c"
    echo "show --host-dir @HOST --store OLIRA --code $c"
  done
}

run_side() {  # side binary
  local side=$1 bin=$2 n=0 line
  local host="$work/$side/host" out="$work/$side/out"
  while IFS= read -r line; do
    n=$((n + 1))
    line=${line//@HOST/$host}
    line=${line//@FILES/$here/scripts/demo-files}
    line=${line//@OUT/$out}
    local status=0
    # shellcheck disable=SC2086
    HOME="$work/$side/home" QUIRAVO_HOST_DIR="$host" "$bin" $line \
      >"$out/$(printf %03d $n).stdout" 2>"$out/$(printf %03d $n).stderr" </dev/null || status=$?
    echo "$status" >"$out/$(printf %03d $n).status"
  done < <(commands)
  for f in "$here"/tests/cases/*.json; do
    local name status=0
    name=$(basename "$f" .json)
    # A worked example carries what it expects beside the case; calc takes the case only.
    python3 -c 'import json,sys; c=json.load(open(sys.argv[1])); c.pop("expect",None); print(json.dumps(c))' "$f" |
      "$bin" calc >"$out/calc-$name.stdout" 2>"$out/calc-$name.stderr" || status=$?
    echo "$status" >"$out/calc-$name.status"
  done
  # The side's own folder names are the same text on both sides; the moments a save
  # took from the clock are masked.
  sed -i -E -e "s#$work/$side#@SIDE#g" -e "$mask_times" "$out"/*
}

dump_side() {  # side
  local side=$1 db table columns order
  mkdir -p "$work/$side/tables"
  for db in "$work/$side/chain"/*.fdb; do
    local name
    name=$(basename "$db" .fdb)
    local tables
    tables=$(printf '%s\n' "set heading off;" \
      "select trim(rdb\$relation_name) from rdb\$relations where rdb\$system_flag = 0 and rdb\$view_blr is null order by 1;" |
      isql-fb -q "localhost:$db" | sed '/^[[:space:]]*$/d')
    for table in $tables; do
      columns=$(printf '%s\n' "set heading off;" \
        "select count(*) from rdb\$relation_fields where rdb\$relation_name = '$table';" |
        isql-fb -q "localhost:$db" | tr -d '[:space:]')
      order=$(seq -s, 1 "$columns")
      printf '%s\n' "set list on;" "select * from $table order by $order;" |
        isql-fb -q "localhost:$db" |
        sed -E "$mask_times" \
          >"$work/$side/tables/$name.$table"
    done
  done
}

make_chain old
make_chain new
run_side old "$old"
run_side new "$new"
dump_side old
dump_side new
echo "comparação em $work: $(ls "$work/old/out" | grep -c '\.status$') comandos, $(ls "$work/old/tables" | wc -l) tabelas"
if diff -r "$work/old/out" "$work/new/out" >"$work/commands.diff" &&
   diff -r "$work/old/tables" "$work/new/tables" >"$work/tables.diff"; then
  echo "nenhuma diferença"
  exit 0
fi
diff -r "$work/old/tables" "$work/new/tables" >"$work/tables.diff" || true
echo "diferenças nos comandos ($work/commands.diff):"
head -200 "$work/commands.diff"
echo "diferenças nas tabelas ($work/tables.diff):"
head -200 "$work/tables.diff"
exit 1
