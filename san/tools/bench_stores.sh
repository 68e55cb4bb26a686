#!/usr/bin/env bash
# Speed and memory of the file layer's stores, through zarn.san on the
# generated benchmark project (about 100,000 lines): plain files (-f), virtual
# files in containers (the default), and the paged working store COMMON.ZRN
# (-fp-) with plain and with virtual files. Prints each mode's best wall time
# of several runs, the processor time (user + system) of that run and its peak
# memory side by side, the ratios the stores are held to (virtual within 1.3x
# of plain, paged within 2x of in-memory, paged peak memory below in-memory),
# and checks that every mode writes the same database. On a machine shared
# with other work the processor times are the steadier figures. Use an
# installation built without sanitizers:
#
#   san/tools/bench_stores.sh [installation directory, default build/zarn] [runs, default 3]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
install=${1:-$here/build/zarn}
runs=${2:-3}
[ -x "$install/zarn.san" ] || { echo "no $install/zarn.san; build first" >&2; exit 2; }
install=$(cd "$install" && pwd)
dump=$(dirname "$install")/formats/zarn_dbdump
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for peak memory" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-stores.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mapfile -t files < <("$here/san/tools/generate_project.sh")
echo "lines: $(cat "${files[@]}" | wc -l) in ${#files[@]} files"
export ZARN=$install

# One mode: best wall time of $runs runs (seconds), the processor time of
# that run (seconds) and its peak resident memory (kilobytes), into the
# variables time_<mode>, cpu_<mode> and memory_<mode>.
measure() {
  local mode=$1
  shift
  local best="" best_cpu="" best_memory=""
  for _ in $(seq 1 "$runs"); do
    rm -rf "db-$mode" && mkdir "db-$mode"
    /usr/bin/time -f '%e %U %S %M' -o "time-$mode" \
      "$install/zarn.san" "${files[@]}" "-mdb-$mode" -FS"$install/fun.std/Generic/f77" "$@"
    read -r seconds user system kilobytes < "time-$mode"
    if [ -z "$best" ] || [ "$(echo "$seconds < $best" | bc)" = 1 ]; then
      best=$seconds
      best_cpu=$(echo "$user + $system" | bc)
      best_memory=$kilobytes
    fi
  done
  printf -v "time_$mode" '%s' "$best"
  printf -v "cpu_$mode" '%s' "$best_cpu"
  printf -v "memory_$mode" '%s' "$best_memory"
  printf '%-22s %7.2f s %7.2f s %9d KB\n' "$mode ($*)" "$best" "$best_cpu" "$best_memory"
}

echo "mode                      wall   processor  peak memory"
measure plain -f
measure virtual
measure pagedPlain -f -fp-
measure pagedVirtual -fp-

ratio() { echo "scale=2; $1 / $2" | bc; }
echo
echo "ratios of wall (processor) time:"
echo "virtual / plain:              $(ratio "$time_virtual" "$time_plain") ($(ratio "$cpu_virtual" "$cpu_plain"))  (held to 1.3)"
echo "paged / in-memory, plain:     $(ratio "$time_pagedPlain" "$time_plain") ($(ratio "$cpu_pagedPlain" "$cpu_plain"))  (held to 2)"
echo "paged / in-memory, virtual:   $(ratio "$time_pagedVirtual" "$time_virtual") ($(ratio "$cpu_pagedVirtual" "$cpu_virtual"))  (held to 2)"
echo "paged / in-memory peak memory: $(ratio "$memory_pagedPlain" "$memory_plain") (plain), $(ratio "$memory_pagedVirtual" "$memory_virtual") (virtual)"

if [ -x "$dump" ]; then
  "$dump" db-plain > dump-plain
  for mode in virtual pagedPlain pagedVirtual; do
    "$dump" "db-$mode" > "dump-$mode"
    if cmp -s dump-plain "dump-$mode"; then echo "database of $mode: the same as with plain files"; else
      echo "database of $mode DIFFERS from plain files" >&2
      exit 1
    fi
  done
fi
