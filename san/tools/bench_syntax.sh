#!/usr/bin/env bash
# Speed of the syntax stage: generates a Fortran 77 project of 100,000 lines
# (100 files of subroutines with COMMON, DO loops, IF blocks, calls and I/O),
# then times zarn.san over it and gfortran -fsyntax-only over the same
# files (ZARN_BENCH_SWITCHES adds switches, e.g. "-f" for plain files as
# the driver runs it). Use an installation built without sanitizers:
#
#   san/tools/bench_syntax.sh [installation directory, default build/zarn]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
install=${1:-$here/build/zarn}
[ -x "$install/zarn.san" ] || { echo "no $install/zarn.san; build first" >&2; exit 2; }
install=$(cd "$install" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

mapfile -t files < <("$here/san/tools/generate_project.sh")
echo "lines: $(cat "${files[@]}" | wc -l) in ${#files[@]} files"

mkdir db
read -r -a ZARN_BENCH_SWITCHES <<< "${ZARN_BENCH_SWITCHES:-}"
export ZARN=$install
start=$(date +%s.%N)
"$install/zarn.san" "${files[@]}" -mdb -FS"$install/fun.std/Generic/f77" "${ZARN_BENCH_SWITCHES[@]}"
mid=$(date +%s.%N)
gfortran -std=legacy -fsyntax-only "${files[@]}"
end=$(date +%s.%N)
printf 'zarn.san:               %6.2f s\n' "$(echo "$mid - $start" | bc)"
printf 'gfortran -fsyntax-only: %6.2f s\n' "$(echo "$end - $mid" | bc)"
