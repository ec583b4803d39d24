#!/usr/bin/env bash
# Checks that every C++ file of the project follows .clang-format; prints the files that
# differ and fails when one does. Changes nothing (format a file with clang-format -i).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
                                     'bench/*.cpp' 'bench/*.h' 'host/*.cpp' 'host/*.h')
[ "${#files[@]}" -gt 0 ] || { echo "nenhum arquivo C++ encontrado"; exit 1; }
status=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "fora do formato: $file"
    status=1
  fi
done
exit $status
