#!/usr/bin/env bash
# Builds the fuzz targets of the file readers with clang into build-fuzz/ and runs each one
# a fixed number of times from its corpus (tests/fuzz/corpus/<folder>) with a fixed seed,
# under AddressSanitizer and UndefinedBehaviorSanitizer: the same inputs on every run.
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
         xlsx:xlsx ods:ods xls:xls csv:csv
         xlsx_sheet:xlsx-sheet xlsx_strings:xlsx-strings xlsx_workbook:xlsx-workbook
         ods_content:ods-content)
# The targets write every input to a file: in memory when the machine has /dev/shm.
scratch=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
work=$(mktemp -d "$scratch/quiravo-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
failed=0
for entry in "${targets[@]}"; do
  name=${entry%%:*} folder=${entry#*:}
  if [ -n "${QUIRAVO_FUZZ_TARGETS:-}" ] && [[ " $QUIRAVO_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  mkdir -p "$work/$name"
  start=$SECONDS
  # New inputs go to the scratch folder; the corpus in the tree is only read. The same
  # inputs every time: Qt's hashes unseeded, and no mutations taken from the values the
  # code compares (those include addresses, which differ from run to run).
  if ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     TMPDIR="$work" QT_HASH_SEED=0 \
     "$build/tests/fuzz/fuzz_$name" -seed=1 -runs="$runs" -max_len=65536 -timeout=300 -use_cmp=0 \
       -rss_limit_mb=2048 -detect_leaks=0 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$name-" \
       "$work/$name" "$here/tests/fuzz/corpus/$folder" >"$work/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -m1 -o "stat::number_of_executed_units: *[0-9]*" "$work/$name.log" |
                        grep -o '[0-9]*$') execuções em $((SECONDS - start)) s, $(grep -m1 -o 'stat::new_units_added: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$') entradas novas, nenhuma falha"
  else
    echo "fuzz_$name: FALHOU" >&2
    tail -n 40 "$work/$name.log" >&2
    failed=1
  fi
done
exit "$failed"
