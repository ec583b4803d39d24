#!/usr/bin/env bash
# Builds the fuzz targets of the file readers with clang into build-fuzz/ and runs each one
# under AddressSanitizer and UndefinedBehaviorSanitizer: first on every file of its corpus
# (tests/fuzz/corpus/<folder>), once each, then a fixed number of mutations of those files
# with a fixed seed: the same inputs on every run. The targets run side by side, as many at
# a time as there are processors.
# QUIRAVO_FUZZ_RUNS sets the runs per target (default 5000), QUIRAVO_FUZZ_TARGETS the
# targets (names without "fuzz_", blank-separated; default every one). An input that breaks
# a reader is kept in build-fuzz/artifacts/ and the run fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$here/build-fuzz"
runs="${QUIRAVO_FUZZ_RUNS:-5000}"
CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUIRAVO_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# target:corpus folder
targets=(dbconfig:dbconfig columns:columns listfile:listfile
         xlsx:xlsx ods:ods xls:xls-output csv:csv
         xlsx_sheet:xlsx-sheet xlsx_strings:xlsx-strings xlsx_workbook:xlsx-workbook
         ods_content:ods-content)
# Files that take the reader seconds by design (they reach a limit by their size): they are
# read once with the rest, but not mutated in the fixed run, which they would fill.
once=" xlsx/27-2-shared-strings-past-the-budget.xlsx ods/27-1-spans-nested-300000-deep.ods "
# The targets write every input to a file: in memory when the machine has /dev/shm.
scratch=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
work=$(mktemp -d "$scratch/quiravo-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

# Runs one target; its outcome goes to $work/<name>.result, its log to $work/<name>.log.
fuzz() {
  local name=$1 folder=$2 start=$SECONDS
  local bin="$build/tests/fuzz/fuzz_$name" log="$work/$name.log" seeds="$work/$name"
  local files=() file
  mkdir -p "$seeds"
  while IFS= read -r file; do
    files+=("$file")
    [[ "$once" == *" $folder/$(basename "$file") "* ]] || cp "$file" "$seeds/"
  done < <(find "$here/tests/fuzz/corpus/$folder" -type f | LC_ALL=C sort)
  # The same inputs every time: Qt's hashes unseeded, no mutations taken from the values the
  # code compares (those include addresses, which differ from run to run), and the folder of
  # new inputs not read again every second (what a reading finds depends on the clock). New
  # inputs go to the scratch folder; the corpus in the tree is only read.
  local options=(-rss_limit_mb=2048 -timeout=300 -artifact_prefix="$build/artifacts/$name-")
  if run "$bin" "${options[@]}" "${files[@]}" >"$log" 2>&1 &&
     run "$bin" "${options[@]}" -seed=1 -runs="$runs" -max_len=65536 -use_cmp=0 -reload=0 \
         -detect_leaks=0 -print_final_stats=1 "$seeds" >>"$log" 2>&1; then
    echo "fuzz_$name: ${#files[@]} arquivos do corpus e" \
         "$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')" \
         "execuções em $((SECONDS - start)) s," \
         "$(grep -o 'stat::new_units_added: *[0-9]*' "$log" | grep -o '[0-9]*$') entradas" \
         "novas, nenhuma falha" >"$work/$name.result"
  else
    { echo "fuzz_$name: FALHOU"; tail -n 40 "$log"; } >"$work/$name.result"
    return 1
  fi
}
run() {
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  TMPDIR="$work" QT_HASH_SEED=0 "$@"
}

chosen=()
for entry in "${targets[@]}"; do
  name=${entry%%:*}
  if [ -n "${QUIRAVO_FUZZ_TARGETS:-}" ] && [[ " $QUIRAVO_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  chosen+=("$entry")
done
failed=0
running=0
for entry in "${chosen[@]}"; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz "${entry%%:*}" "${entry#*:}" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
for entry in "${chosen[@]}"; do
  result="$work/${entry%%:*}.result"
  if grep -q FALHOU "$result"; then cat "$result" >&2; else cat "$result"; fi
done
exit "$failed"
