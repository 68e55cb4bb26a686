#!/usr/bin/env bash
# Does a loop ZARN makes parallel really run faster?  Three compute-heavy
# Fortran 77 programs of this folder run sequentially (gfortran -O2) and
# through the whole pipeline with the default profile (driver `zarn -npN`,
# `make`, `./LOAD N`) on 2, 4 and 8 nodes.  For each run the script checks
# that the parallel program prints what the sequential one printed (numbers
# within a relative 1e-9: split reductions add in another order) and prints
# the times, the speed-ups, the scheduler's predicted speed-up from the .SCH
# and the machine's load average.
#
#   matmul.f      dense matrix product, N = 1000           target >= 4x on 8 nodes
#   montecarlo.f  independent Monte Carlo sum               target >= 6x on 8 nodes
#   relax.f       Jacobi relaxation sweeps of a 400 x 400 grid: never slower than
#                 sequential (the scheduler keeps it sequential when its
#                 transfers cost more than they save)
#
# A job's start-up (LOAD starting N processes) is timed with an empty job
# of the same model, linked like a generated one (a FLOW job: a master and
# a worker program), and printed beside the run; the speed-up is given on
# the whole run ("speed-up") and without the start-up ("net"), and beside
# them what this machine gives N-1 workers at all ("machine": N-1 copies
# of the sequential program run at once; the master holds no part of a
# split loop).  When the
# scheduler finds nothing worth running in parallel the driver stops with
# its message 25; the row then says "kept sequential" and the user keeps
# the sequential program (speed-up 1).  When it kept the program only
# because the predicted gain does not pay the job start, a second row
# ("<N>-forced") converts and runs it under the default profile less its
# job start line, so the generated code's net speed-up is still measured.
#
# usage: gen/bench/run.sh [build directory]
#   Without an argument it configures and builds build-bench (Release, no
#   sanitizers) in the repository; a given build directory must hold the
#   installation (<build>/zarn).  NODES (default "2 4 8"), RUNS (runs per
#   figure, the best is kept; default 2) and PROGRAMS (default "matmul
#   montecarlo relax") narrow it.  A busy machine slows the parallel runs
#   most: read the load average printed beside the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
else
  build=$here/build-bench
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_SANITIZE=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi
export ZARN=$build/zarn
[ -x "$ZARN/zarn.gen" ] || { echo "run.sh: no $ZARN/zarn.gen; build first" >&2; exit 2; }
nodes_list=${NODES:-2 4 8}
runs=${RUNS:-2}
programs=${PROGRAMS:-matmul montecarlo relax}
config=$ZARN/config/Generic/f77
tool() { sed -n "s/^$1=//p" "$config/tools.cfg"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT

load() { cut -d' ' -f1-3 /proc/loadavg; }

# best <command...>: runs the command RUNS times (standard output to
# $work/out), prints the best wall time in seconds; fails when a run fails.
best() {
  local b="" t0 t1 t
  for _ in $(seq "$runs"); do
    t0=$EPOCHREALTIME
    timeout 600 "$@" > "$work/out" 2> "$work/err" || { cat "$work/err" >&2; return 1; }
    t1=$EPOCHREALTIME
    t=$(echo "$t1 - $t0" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  printf '%.3f' "$b"
}

# ceiling <copies>: runs that many copies of the sequential program of the
# current directory at once (RUNS times, the best kept) and prints copies x
# its time alone / their time together: the most a split among that many
# workers can give on this machine, since the master holds no part of a
# split loop.  Where processors slow each other down (a shared host, one
# memory bus) this is well below the number of workers.
ceiling() {
  local together
  together=$(best bash -c 'for _ in $(seq "$1"); do ./sequential > /dev/null & done; wait' copies "$1") || return 1
  printf '%.2f' "$(echo "scale=4; $1 * $seq_time / $together" | bc)"
}

# same <expected> <actual>: the same words, numbers within a relative 1e-9.
same() {
  awk 'NR == FNR { for (i = 1; i <= NF; i++) w[++n] = $i; next }
       { for (i = 1; i <= NF; i++) v[++m] = $i }
       END {
         if (n != m) exit 1
         for (i = 1; i <= n; i++) {
           if (w[i] == v[i]) continue
           if (w[i] !~ /^[-+0-9.EeDd]+$/) exit 1
           a = w[i] + 0; b = v[i] + 0; d = a - b; if (d < 0) d = -d
           s = (a < 0 ? -a : a); if (s < 1e-300) s = 1e-300
           if (d / s > 1e-9) exit 1
         }
       }' "$1" "$2"
}

# The empty jobs: programs that start and end as generated ones do, in
# both models, since LOAD starts a FLOW job as two programs (the master on
# node 0, the worker program on the others) and a DYNAMIC one as one.  The
# FLOW worker waits for its first packet, the master's stop packet, as a
# generated worker does.
for model in dynamic flow; do
  mkdir -p "$work/empty/$model"
  cp "$config/LOAD" "$config/libZARN.a" "$work/empty/$model/"
done
cat > "$work/empty/dynamic/master.f" <<'EOF'
      program master
      call zarn_setup( 1, 0, 0 )
      call zarn_stop( 0 )
      end
EOF
cat > "$work/empty/flow/master.f" <<'EOF'
      program master
      call zarn_setup( 0, 0, 0 )
      call zarn_stop( 0 )
      end
EOF
cat > "$work/empty/flow/worker.f" <<'EOF'
      program worker
      integer*4 packet
      call zarn_setup( 0, 1, 0 )
      call zarn_start_receive( 0 )
      call zarn_net_receive( packet, 1, 0, 4 )
      call zarn_stop_receive()
      call zarn_exit()
      end
EOF
for prog in dynamic/master flow/master flow/worker; do
  (cd "$work/empty/${prog%/*}" && $(tool fc) $(tool ff) -c "${prog#*/}.f" -o "${prog#*/}.o" &&
     $(tool ld) "${prog#*/}.o" libZARN.a $(tool ldf) -o "${prog#*/}") >/dev/null 2>&1
done

# What first touching new memory costs a process here: the arrays of the
# sequential program are touched once, those of a DYNAMIC program once on
# every node, so where this is slow (a virtual machine whose host hands out
# memory lazily) it bounds what the parallel runs can gain.
cat > "$work/touch.f" <<'EOF'
      program touch
      integer n, i, j, k
      parameter ( n = 1000 )
      doubleprecision a( n, n, 2 )
      integer*8 c0, c1, rate
      call system_clock( c0, rate )
      do k = 1, 2
        do j = 1, n
          do i = 1, n
            a( i, j, k ) = i + j
          enddo
        enddo
      enddo
      call system_clock( c1 )
      write ( *, '(F8.3,G12.4)' ) dble( c1 - c0 ) / dble( rate ),
     *  a( 7, 9, 2 )
      end
EOF
(cd "$work" && gfortran -O2 -o touch touch.f)
touch_one=$("$work/touch" | awk '{ print $1 }')
touch_eight=$(for _ in 1 2 3 4 5 6 7 8; do "$work/touch" & done | awk '$1 > m { m = $1 } END { print m }')

# The default profile less its job start line, as the tests use it.
forced_profile=$build/testing/generic-f77-no-job-start.txt

# one_run <program> <nodes> <label> <driver profile switch or "">: converts
# the program for that many nodes, builds and runs it, prints its row; sets
# kept when the scheduler kept it sequential (its message 25).
one_run() {
  local p=$1 n=$2 label=$3 fs=$4
  local dir=$work/$p run=$work/$p/n$3
  kept=0
  mkdir "$run"
  cp "$dir/$p.f" "$run/"
  cd "$run"
  local pipeline=0
  "$ZARN/zarn" -np"$n" -savetmp ${fs:+"$fs"} "$p.f" > zarn.log 2>&1 || pipeline=$?
  # The scheduler's report: the driver's own when it wrote one, else
  # zarn.tan run again on the saved database with -ls.
  local sch
  sch=$(ls ZARN/*.SCH 2>/dev/null | head -1 || true)
  if [ -z "$sch" ] && [ -d zarn.tmp ]; then
    mkdir -p report
    "$ZARN/zarn.tan" "&zarn.tmp/project.prj" -mzarn.tmp/ -tgreport "${fs:--FS$ZARN/fun.std/Generic/f77}" -f -ls \
      -np"$n" > /dev/null 2>&1 || true
    sch=$(ls report/*.SCH 2>/dev/null | head -1 || true)
  fi
  local predicted=- scheme=-
  if [ -n "$sch" ]; then
    predicted=$(sed -n 's/^ *speedup: *+*\([0-9.]*\).*/\1/p' "$sch" | head -1)
    scheme=$(sed -n 's/^ *scheme *of *parallelizing: *\([a-z]*\).*/\1/p' "$sch" | head -1)
  fi
  local target=""
  case $p in
    matmul) [ "$n" = 8 ] && target=">= 4" ;;
    montecarlo) [ "$n" = 8 ] && target=">= 6" ;;
    relax) target=">= 1" ;;
  esac
  # A forced run is measured, not judged: the targets are read on the
  # default profile's own run.
  [ -n "$fs" ] && target=""
  if [ "$pipeline" -ne 0 ]; then
    if grep -q "not enough efficient" zarn.log; then
      # Nothing worth running in parallel: the user keeps the sequential program.
      local verdict=""
      case $target in
        ">= 1") verdict="$target: met; " ;;
        "") ;;
        *) verdict="$target: MISSED; " ;;
      esac
      [ -z "$fs" ] && kept=1
      [ -n "$fs" ] && verdict="also without the job start: "
      printf '%-11s %8s  %-8s %9s %9s %9s %9s %9s %9s %9s  %-6s %s\n' "$p" "$label" sequential "$predicted" \
        "$seq_time" - - 1.00 1.00 - - "${verdict}kept sequential; load $(load)"
    else
      echo "$p on $n nodes: the driver ended with status $pipeline:" >&2
      tail -5 zarn.log >&2
      status=1
    fi
    cd "$work"
    return 0
  fi
  (cd ZARN && make > ../make.log 2>&1) || { echo "$p on $n nodes: make failed" >&2; tail -5 make.log >&2; status=1; cd "$work"; return 0; }
  local par_time
  par_time=$(cd ZARN && best ./LOAD "$n") || { echo "$p on $n nodes: the run failed" >&2; status=1; cd "$work"; return 0; }
  cp "$work/out" "$run/parallel.out"
  # The sequential program and the start-up of an empty job of the same
  # model right beside the run, under the same load.
  seq_time=$(cd "$dir" && best ./sequential)
  local model=dynamic
  [ -x ZARN/worker ] && model=flow
  local start
  start=$(cd "$work/empty/$model" && best ./LOAD "$n")
  local out=ok
  same "$dir/sequential.out" "$run/parallel.out" || { out=DIFF; status=1; }
  local machine
  machine=$(cd "$dir" && ceiling $((n - 1)))
  local su net_time net=- verdict=""
  su=$(printf '%.2f' "$(echo "scale=4; $seq_time / $par_time" | bc)")
  net_time=$(echo "$par_time - $start" | bc)
  [ "$(echo "$net_time > 0" | bc)" = 1 ] && net=$(printf '%.2f' "$(echo "scale=4; $seq_time / $net_time" | bc)")
  if [ -n "$target" ]; then
    local limit=${target#>= }
    if [ "$net" != - ] && [ "$(echo "$net >= $limit" | bc)" = 1 ]; then
      verdict="$target: met"
    else
      verdict="$target: MISSED"
      [ "$(echo "$machine < $limit" | bc)" = 1 ] && verdict="$verdict (the machine gives $((n - 1)) workers at most ${machine}x)"
    fi
  fi
  printf '%-11s %8s  %-8s %9s %9s %9s %9s %9s %9s %9s  %-6s %s\n' "$p" "$label" "$scheme" "$predicted" "$seq_time" \
    "$par_time" "$start" "$su" "$net" "$machine" "$out" "${verdict:+$verdict; }load $(load)"
  cd "$work"
}

echo "ZARN speed benchmark: $(nproc) processors, load average at start $(load)"
echo "installation $ZARN, profile Generic/f77, $runs run(s) per figure, best kept"
echo "first touch of 16 MB of new memory: ${touch_one} s in one process; 8 processes at once: ${touch_eight} s each"
echo
printf '%-11s %8s  %-8s %9s %9s %9s %9s %9s %9s %9s  %-6s %s\n' \
  program nodes scheme predicted "seq (s)" "par (s)" "start (s)" speed-up net machine output "target / load"
status=0
for p in $programs; do
  dir=$work/$p
  mkdir "$dir"
  cp "$here/gen/bench/$p.f" "$dir/"
  (cd "$dir" && gfortran -O2 -std=legacy -o sequential "$p.f")
  seq_time=$(cd "$dir" && best ./sequential)
  cp "$work/out" "$dir/sequential.out"
  for n in $nodes_list; do
    one_run "$p" "$n" "$n" ""
    # Kept sequential: is it only because starting the job costs more than
    # the loops gain?  The same program under the profile without its job
    # start line says; when that converts it, the generated code's own
    # speed-up is still measured (read it on "net").
    if [ "$kept" = 1 ] && [ -f "$forced_profile" ]; then
      one_run "$p" "$n" "$n-forced" "-FS$forced_profile"
    fi
  done
done
echo
echo "load average at the end $(load)"
echo "predicted: the scheduler's speed-up (.SCH) for that number of nodes; speed-up: sequential / parallel"
echo "wall time; net: the same without the job's start-up (start); machine: N-1 copies of the sequential"
echo "program run at once, N-1 x its time alone / their time together, the most N-1 workers give here."
echo "Targets are read on net."
exit $status
