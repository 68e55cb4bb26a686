#!/usr/bin/env bash
# What does one execution of a small parallel level cost beyond its work?
# level.f runs a level of about 300 microseconds 2,000 times in a time-step
# loop and prints the time of its step loop.  This script runs it
# sequentially (gfortran -O2) and converted with the default profile less
# its job start (build/testing/generic-f77-no-job-start.txt, so the level is
# made parallel whatever it gains) in the DYNAMIC and FLOW models on 2, 4
# and 8 nodes, checks that each run prints what the sequential one printed,
# and prints per step, in microseconds: the sequential time, the parallel
# time (median and best of RUNS runs), and the overhead of one execution:
# the parallel time less the sequential level's share of one worker
# (sequential / (nodes - 1)).  The job start is outside the step loop and
# is not counted.  A busy machine stretches the parallel runs most: the
# load average is printed beside each row, and the median says more than
# the best there.
#
# usage: gen/bench/level.sh <build directory>
#   The build directory must hold the installation (<build>/zarn) and
#   testing/generic-f77-no-job-start.txt (gen/bench/run.sh builds
#   build-bench so).  NODES (default "2 4 8"), MODELS (default "dynamic
#   flow") and RUNS (default 5) narrow or widen it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: $0 <build directory>" >&2; exit 2; }
build=$(cd "$1" && pwd)
export ZARN=$build/zarn
profile=$build/testing/generic-f77-no-job-start.txt
[ -x "$ZARN/zarn.gen" ] && [ -f "$profile" ] || { echo "level.sh: no $ZARN/zarn.gen or $profile; build first" >&2; exit 2; }
nodes_list=${NODES:-2 4 8}
models=${MODELS:-dynamic flow}
runs=${RUNS:-5}
config=$ZARN/config/Generic/f77
tool() { sed -n "s/^$1=//p" "$config/tools.cfg"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-level.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/gen/bench/level.f" "$work/"

# steps <command...>: runs it RUNS times; prints the median and the best
# microseconds per step; fails when a run fails or prints another result.
steps() {
  local times=()
  for _ in $(seq "$runs"); do
    timeout 600 "$@" > "$work/out" 2> "$work/err" || { cat "$work/err" >&2; return 1; }
    cmp -s "$work/out" "$work/expected" || { echo "level.sh: DIFFERENT result" >&2; return 1; }
    times+=("$(awk '$1 == "steps" { printf "%.3f", 1e6 * $3 / $2 }' "$work/err")")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f %.1f\n", t[int((NR + 1) / 2)], t[1] }'
}

cd "$work"
$(tool fc) -O2 -std=legacy -o sequential level.f
./sequential > expected 2> /dev/null
read -r seq_median seq_best < <(steps ./sequential)
echo "level.f: one level of about $seq_median us a step, 2000 steps; $(nproc) processors"
printf '%-10s %5s %12s %12s %14s  %s\n' model nodes "median us" "best us" "overhead us" load
printf '%-10s %5s %12s %12s %14s  %s\n' sequential 1 "$seq_median" "$seq_best" - "$(cut -d' ' -f1-3 /proc/loadavg)"
for model in $models; do
  case $model in
    dynamic) switch=-1sf ;;
    flow) switch=-2sf ;;
    *) echo "level.sh: model dynamic or flow, not $model" >&2; exit 2 ;;
  esac
  for n in $nodes_list; do
    run=$work/$model-$n
    mkdir "$run"
    cp level.f "$run/"
    (cd "$run" && "$ZARN/zarn" -np"$n" "$switch" "-FS$profile" level.f > zarn.log 2>&1 &&
       cd ZARN && make > make.log 2>&1) || { echo "level.sh: $model on $n nodes does not convert or build" >&2; exit 1; }
    read -r median best < <(cd "$run/ZARN" && steps ./LOAD "$n")
    overhead=$(echo "$median - $seq_median / ($n - 1)" | bc -l)
    printf '%-10s %5s %12s %12s %14.1f  %s\n' "$model" "$n" "$median" "$best" "$overhead" "$(cut -d' ' -f1-3 /proc/loadavg)"
  done
done
