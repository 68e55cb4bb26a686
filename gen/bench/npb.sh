#!/usr/bin/env bash
# Real programs through ZARN: the NAS Parallel Benchmarks (NPB 3.3, serial
# version) built three ways and timed side by side.
#
#   sequential  gfortran -O2, the benchmarks' own makefiles
#   ftree       gfortran -O2 -ftree-parallelize-loops=8 (the compiler's own
#               automatic parallelization, on threads)
#   zarn        the benchmark's sources converted by `zarn -npN` with the
#               default profile, `make` in ZARN/, `./LOAD N`
#
# For CG, EP, FT and MG at class A on 8 and 4 nodes it prints the time each
# benchmark reports for itself ("Time in seconds"), best of RUNS runs, the
# whole run of the converted program (LOAD's job start included), the
# speed-ups over the sequential build and the target, and the processor time
# the converted run took in all its processes (beside the sequential time it
# tells a busy machine from a program that does more work); every run must print
# "Verification    =               SUCCESSFUL". Then, for the seven class S
# benchmarks (BT CG EP FT LU MG SP), whether ZARN keeps each sequential or
# converts it, and whether the converted one verifies.
#
# A benchmark whose loop counts its user gives (bounds the program reads at
# run time, which the scheduler will not trust) has them in a file beside
# this script, npb-<benchmark>-<class>.pragmas: lines "<file>:<line>
# <pragma>", what its user knows of the problem's sizes. As a user does, the
# script runs `zarn -pio` first and gives only the counts its advice asks
# for, each put as "C$ZARN <pragma>" after that DO statement of the copy; a
# loop asked for that the file has no count for fails the row. CG class B
# has one (its rows' lengths, its generator's vectors and rows):
#
#   CLASS=B BENCHMARKS=CG SMALL= gen/bench/npb.sh <NPB3.3-SER directory>
#
# is its row: the converted CG class B against the targets of 4x by its own
# timer and 3x as a whole run on 8 nodes, with the scheduler's estimates of
# the sequential time and of the speed-up beside the measured ones.
#
# With FORCED (e.g. FORCED="BT SP LU") each of those class A benchmarks is
# also converted with a PARDO pragma on the outer loop of each of its heavy
# routines that the analysis keeps sequential (BT's and SP's line solves,
# LU's right-hand side), once per model (-2sf flow, -1sf dynamic), and
# timed like the default conversion: what the generated code would pay if
# the analysis let those loops through. The pragmas go into the copy only.
#
# usage: gen/bench/npb.sh <NPB3.3-SER directory> [build directory]
#   Without a build directory it configures and builds build-bench (Release,
#   no sanitizers) in the repository. RUNS (default 3), NODES (default
#   "8 4"), BENCHMARKS (default "CG EP FT MG"; empty skips the class A
#   table), FORCED (default empty), CLASS (default A) and SMALL (default "BT CG EP FT LU MG SP";
#   empty skips the class S table) narrow it. The benchmark tree is copied; nothing is written into it. Other
#   processes slow the parallel runs most: read the load average printed
#   beside the figures.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 1 ] && [ -d "$1/common" ] || { echo "usage: $0 <NPB3.3-SER directory> [build directory]" >&2; exit 2; }
npb=$(cd "$1" && pwd)
if [ $# -ge 2 ]; then
  build=$(cd "$2" && pwd)
else
  build=$here/build-bench
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_SANITIZE=OFF >/dev/null
  # Only what a conversion runs: the driver, its stages, the profiles with
  # their runtime libraries and the include files; the tests are not needed.
  cmake --build "$build" -j "$(nproc)" --target zarn zarn.san zarn.dan zarn.pan zarn.tan zarn.inf zarn.gen \
    zarn.mak profiles zarn_codes >/dev/null
fi
export ZARN=$build/zarn
[ -x "$ZARN/zarn" ] || { echo "$0: no $ZARN/zarn; build first" >&2; exit 2; }
runs=${RUNS:-3}
nodes_list=${NODES:-8 4}
benchmarks=${BENCHMARKS-CG EP FT MG}
class=${CLASS:-A}
small=${SMALL-BT CG EP FT LU MG SP}

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-npb.XXXXXX")
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

# The benchmarks time themselves with a C routine (wall clock); the converted
# program is Fortran only and takes this one, which reads the same clock,
# written the usual Fortran 77 way: it keeps its first reading in SAVE data
# and reports seconds since then.
cat > "$work/wtime.f" <<'EOF'
      subroutine wtime( t )
      double precision t
      integer*8 count, rate, start
      logical first
      save start, first
      data first /.true./
      call system_clock( count, rate )
      if ( first ) then
         start = count
         first = .false.
      end if
      t = dble( count - start ) / dble( rate )
      end
EOF

# tree <name> <fflags>: a copy of the benchmark tree whose make.def builds
# with gfortran and those flags, with the Fortran timer beside the C one.
tree() {
  local t=$work/$1
  cp -r "$npb" "$t"
  mkdir -p "$t/bin"
  cp "$work/wtime.f" "$t/common/wtime.f"
  cat > "$t/config/make.def" <<EOF
F77 = gfortran
FLINK = gfortran
FFLAGS = -std=legacy $2
FLINKFLAGS = $2
CC = cc
CLINK = cc
CFLAGS = -O2
CLINKFLAGS = -O2
UCC = cc
BINDIR = ../bin
RAND = randdp
WTIME = wtime.c
EOF
}

# build <tree> <benchmark> <class>: prints the executable's path.
build_npb() {
  (cd "$work/$1" && make "$2" CLASS="$3" > "$work/$1.$2.$3.log" 2>&1) ||
    { tail -20 "$work/$1.$2.$3.log" >&2; echo "$0: building $2 class $3 in $1 failed" >&2; return 1; }
  echo "$work/$1/bin/$(echo "$2" | tr A-Z a-z).$3.x"
}

# reported <output>: the time the benchmark reports; fails unless it verified.
reported() {
  grep -q 'Verification *= *SUCCESSFUL' "$1" || return 1
  sed -n 's/^ *Time in seconds *= *\([0-9.Ee+-]*\).*/\1/p' "$1" | head -1
}

# best <dir> <command...>: runs the command in dir RUNS times; prints the
# best reported time, the best wall time and the processor time (user and
# system, of every process the run started) of the run with the best
# reported time. Fails when a run fails or does not verify.
best() {
  local dir=$1 b="" w="" c="" t0 t1 t wall cpu
  shift
  for _ in $(seq "$runs"); do
    t0=$EPOCHREALTIME
    # `times` in the subshell: what its waited-for children used, which
    # for a converted program is the launcher and every rank.
    (cd "$dir" && timeout 1200 "$@" && times > "$work/times") > "$work/out" 2> "$work/err" ||
      { tail -5 "$work/err" >&2; return 1; }
    t1=$EPOCHREALTIME
    t=$(reported "$work/out") || { echo "no successful verification:" >&2; tail -5 "$work/out" >&2; return 1; }
    wall=$(echo "$t1 - $t0" | bc)
    cpu=$(sed -n 2p "$work/times" | tr 'ms' '  ' | awk '{ print $1 * 60 + $2 + $3 * 60 + $4 }')
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t c=$cpu; fi
    if [ -z "$w" ] || [ "$(echo "$wall < $w" | bc)" = 1 ]; then w=$wall; fi
  done
  printf '%.3f %.3f %.3f' "$b" "$w" "$c"
}

# sources <benchmark>: the Fortran files its makefile links, in order, with
# the common routines it names (random numbers from randdp).
sources() {
  sed -n '/^OBJS/,/^$/p' "$npb/$1/Makefile" | tr ' \\\t' '\n\n\n' | sed -n 's/\.o$//p' |
    sed 's/\$(VEC)//;s|\${COMMON}/\${RAND}|common/randdp|;s|\${COMMON}/|common/|' |
    while read -r f; do
      case $f in common/*) echo "$f.f" ;; *) echo "$1/$f.f" ;; esac
    done
}

# pardo_loops <benchmark>: file:line of each DO statement FORCED puts a
# PARDO pragma on (NPB 3.3 serial): the outer loop over lines of BT's and
# SP's x, y and z solves, and over planes of LU's three flux directions.
pardo_loops() {
  case $1 in
    BT) echo "x_solve.f:44 y_solve.f:42 z_solve.f:42" ;;
    SP) echo "x_solve.f:26 y_solve.f:27 z_solve.f:27" ;;
    LU) echo "rhs.f:56 rhs.f:178 rhs.f:309" ;;
  esac
}

# pragma_file <benchmark> <class>: the user's counts of that run, if any.
pragma_file() {
  local f=$here/gen/bench/npb-$(echo "$1" | tr A-Z a-z)-$2.pragmas
  [ -f "$f" ] && echo "$f"
  return 0
}

# convert <tree> <benchmark> <class> <nodes> <dir> [model switch]: the
# converted program in dir/ZARN; status 0 converted, 3 kept sequential, 1
# failed. With PRAGMAS set (file:line ...), a PARDO pragma follows each of
# those DO statements in the copy; the benchmark's pragma file adds its own.
convert() {
  local t=$work/$1 b=$2 dir=$5 model=${6:-}
  rm -rf "$dir"
  mkdir -p "$dir"
  local files=()
  for f in $(sources "$b"); do
    cp "$t/$f" "$dir/"
    files+=("$(basename "$f")")
  done
  cp "$t/$b"/*.h "$t/$b"/*.incl "$dir/" 2>/dev/null || true
  cp "$t/$b"/*.data.sample "$t/$b"/*.input.sample "$dir/" 2>/dev/null || true
  # The user's counts are given as a user gives them: `zarn -pio` on the
  # sources first, then a count for each loop its advice names (the .SCH
  # lists them by file and line, as the copies carry their patterns), and
  # for those only; a loop named without a count in the file fails the row.
  local pf asked=$work/asked.$$
  pf=$(pragma_file "$b" "$3")
  : > "$asked"
  if [ -n "$pf" ]; then
    (cd "$dir" && "$ZARN/zarn" -pio -np"$4" $model "${files[@]}") > "$dir/advice.log" 2>&1 ||
      { echo "$b class $3: zarn -pio failed" >&2; tail -5 "$dir/advice.log" >&2; return 1; }
    sed -n 's|^ *line \([0-9][0-9]*\) in file \(.*/\)\{0,1\}\([^/:]*\): DO .*|\3:\1|p' "$dir"/ZARN/*.SCH |
      sort -u > "$asked"
    local named patterns
    named=$(wc -l < "$asked")
    patterns=$(cat "$dir"/ZARN/*.PRG | grep -c '^C ZARN DO REPEATED(?)') || true
    echo "$b class $3 on $4 nodes: zarn -pio asks for $named counts ($patterns patterns in the copies)"
    while read -r at; do
      grep -q "^$at " "$pf" || { echo "$b class $3: no count for $at, which zarn -pio asks for" >&2; return 1; }
    done < "$asked"
    rm -rf "$dir/ZARN"
  fi
  # "<file>:<line> <pragma>" lines, last line first, so that each insertion
  # leaves the lines above it where they were.
  local list=$work/pragmas.$$ at text file line
  { [ -z "${PRAGMAS:-}" ] || printf '%s PARDO\n' $PRAGMAS
    [ -z "$pf" ] || grep -v '^ *#' "$pf" | grep . | grep -F -f <(sed 's/$/ /' "$asked") || true
  } | sort -t: -k2,2nr > "$list"
  while read -r at text; do
    file=${at%%:*} line=${at##*:}
    sed -n "${line}p" "$dir/$file" | grep -qi '^ *do ' ||
      { echo "$b: line $line of $file is no DO statement" >&2; return 1; }
    sed -i "${line}a\\
C\$ZARN $text" "$dir/$file"
  done < "$list"
  local status=0
  # -ls: the schedule report <project>.SCH, which holds the predicted
  # speed-up; the scheduler writes it unasked only for a program it keeps
  # sequential.
  (cd "$dir" && "$ZARN/zarn" -ls -np"$4" $model "${files[@]}") > "$dir/zarn.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    grep -q "not enough efficient" "$dir/zarn.log" && return 3
    echo "$b class $3: zarn ended with status $status" >&2
    tail -5 "$dir/zarn.log" >&2
    return 1
  fi
  (cd "$dir/ZARN" && make > ../make.log 2>&1) || { echo "$b class $3: make failed" >&2; tail -5 "$dir/make.log" >&2; return 1; }
}

# loops <dir>: how many loops the parallelism analysis found concurrent and
# how many not, the first thing to look at when a benchmark stays sequential.
loops() {
  local par=("$1"/ZARN/*.PAR)
  [ -f "${par[0]}" ] || return 0
  printf 'loops %s concurrent, %s not' "$(grep -c 'Loop is concurrent' "${par[0]}")" \
    "$(grep -c 'Loop is not concurrent' "${par[0]}")"
}
# predicted <dir>: the speed-up the schedule report predicts; estimated
# <dir>: its sequential time.
predicted() { sed -n 's/^ *speedup: *+*\([0-9.]*\).*/\1/p' "$1"/ZARN/*.SCH 2>/dev/null | head -1; }
estimated() { sed -n 's/^ *estimated  sequential time: *\([0-9.e+-]*\).*/\1/p' "$1"/ZARN/*.SCH 2>/dev/null | head -1; }
ratio() { printf '%.2f' "$(echo "scale=4; $1 / $2" | bc)"; }
# target <benchmark> <class>: the speed-up by the benchmark's own timer on 8
# nodes; whole_target: that of the whole run, where there is one.
target() {
  case $1-$2 in EP-*) echo 3.75 ;; CG-B) echo 4 ;; CG-*) echo 2.9 ;; FT-* | MG-*) echo 2.85 ;; *) echo - ;; esac
}
whole_target() {
  case $1-$2 in CG-B) echo 3 ;; *) echo - ;; esac
}
# within <a> <b> <factor>: whether a and b differ by no more than factor.
within() { [ "$(echo "$1 <= $2 * $3 && $2 <= $1 * $3" | bc -l)" = 1 ]; }

echo "ZARN on NPB 3.3 serial: $(nproc) processors, load average at start $(load)"
echo "installation $ZARN, profile Generic/f77, best of $runs run(s), class $class"
tree seq "-O2"
tree ftree "-O2 -ftree-parallelize-loops=8"
status=0
printf '\n%-4s %5s %9s %9s %7s %9s %9s %9s %9s %7s %7s %9s  %s\n' bench nodes "seq (s)" "ftree (s)" ftree \
  "zarn (s)" "whole (s)" "cpu (s)" predicted zarn whole target "verdict / load"
for b in $benchmarks; do
  seqx=$(build_npb seq "$b" "$class") || { status=1; continue; }
  ftx=$(build_npb ftree "$b" "$class") || { status=1; continue; }
  times=$(best "$(dirname "$seqx")" "$seqx") || { echo "$b: the sequential run failed" >&2; status=1; continue; }
  read -r seq_t seq_w _ <<< "$times"
  times=$(OMP_NUM_THREADS=8 best "$(dirname "$ftx")" "$ftx") || { echo "$b: the ftree run failed" >&2; status=1; continue; }
  read -r ft_t _ <<< "$times"
  for n in $nodes_list; do
    dir=$work/zarn-$b-$n
    c=0
    convert seq "$b" "$class" "$n" "$dir" || c=$?
    tgt=-
    [ "$n" = 8 ] && tgt=$(target "$b" "$class")
    if [ "$c" = 3 ]; then
      missed=""
      [ "$tgt" != - ] && missed=", MISSED"
      printf '%-4s %5s %9s %9s %7s %9s %9s %9s %9s %7s %7s %9s  %s\n' "$b" "$n" "$seq_t" "$ft_t" "$(ratio "$seq_t" "$ft_t")" \
        - - - - 1.00 1.00 "$tgt" "kept sequential$missed ($(loops "$dir")); load $(load)"
      continue
    fi
    [ "$c" = 0 ] || { status=1; continue; }
    if ! times=$(best "$dir/ZARN" ./LOAD "$n"); then
      echo "$b on $n nodes: the converted run failed or did not verify" >&2
      status=1
      continue
    fi
    read -r z_t z_w z_c <<< "$times"
    su=$(ratio "$seq_t" "$z_t")
    verdict=""
    if [ "$tgt" != - ]; then
      if [ "$(echo "$su >= $tgt" | bc)" = 1 ]; then verdict="met"; else verdict="MISSED"; fi
      [ "$(echo "$z_t < $ft_t" | bc)" = 1 ] || verdict="$verdict, not ahead of ftree"
    fi
    [ "$(echo "$z_w < $seq_t" | bc)" = 1 ] || verdict="${verdict:+$verdict, }whole run slower than sequential"
    wtgt=-
    [ "$n" = 8 ] && wtgt=$(whole_target "$b" "$class")
    if [ "$wtgt" != - ]; then
      # The whole run against the sequential program's whole run (seq_w),
      # the scheduler's figures against what they predict.
      su_w=$(ratio "$seq_w" "$z_w")
      if [ "$(echo "$su_w >= $wtgt" | bc)" = 1 ]; then verdict="$verdict, whole ${su_w}x met"
      else verdict="$verdict, whole ${su_w}x MISSED"; fi
      est=$(estimated "$dir")
      pred=$(predicted "$dir")
      [ -z "$est" ] || est=$(printf '%.1f' "$est")
      if [ -n "$est" ]; then
        if within "$est" "$seq_w" 2; then verdict="$verdict, estimate ${est}s within 2x"
        else verdict="$verdict, estimate ${est}s NOT within 2x"; fi
      fi
      if [ -n "$pred" ]; then
        if within "$pred" "$su_w" 1.5; then verdict="$verdict, predicted within 1.5x"
        else verdict="$verdict, predicted NOT within 1.5x"; fi
      fi
    fi
    printf '%-4s %5s %9s %9s %7s %9s %9s %9s %9s %7s %7s %9s  %s\n' "$b" "$n" "$seq_t" "$ft_t" "$(ratio "$seq_t" "$ft_t")" \
      "$z_t" "$z_w" "$z_c" "$(predicted "$dir")" "$su" "$(ratio "$seq_t" "$z_w")" "$tgt" "${verdict:+$verdict; }load $(load)"
  done
  case " ${FORCED:-} " in *" $b "*) ;; *) continue ;; esac
  [ -n "$(pardo_loops "$b")" ] || { echo "$b: no loops to force" >&2; status=1; continue; }
  for n in $nodes_list; do
    for model in flow dynamic; do
      dir=$work/forced-$b-$n-$model
      switch=-2sf
      [ "$model" = dynamic ] && switch=-1sf
      c=0
      PRAGMAS=$(pardo_loops "$b") convert seq "$b" "$class" "$n" "$dir" "$switch" || c=$?
      [ "$c" = 0 ] || { echo "$b forced ($model) on $n nodes: the conversion failed" >&2; status=1; continue; }
      if ! times=$(best "$dir/ZARN" ./LOAD "$n"); then
        echo "$b forced ($model) on $n nodes: the converted run failed or did not verify" >&2
        status=1
        continue
      fi
      read -r z_t z_w z_c <<< "$times"
      printf '%-4s %5s %9s %9s %7s %9s %9s %9s %9s %7s %7s %9s  %s\n' "$b" "$n" "$seq_t" "$ft_t" "$(ratio "$seq_t" "$ft_t")" \
        "$z_t" "$z_w" "$z_c" "$(predicted "$dir")" "$(ratio "$seq_t" "$z_t")" "$(ratio "$seq_t" "$z_w")" - \
        "forced, $model model (PARDO on $(pardo_loops "$b")); load $(load)"
    done
  done
done

if [ -n "$small" ]; then
  printf '\n%-4s %-6s %s\n' bench class "zarn -np8 (default profile)"
  for b in $small; do
    dir=$work/zarn-$b-S
    (cd "$work/seq" && make "$b" CLASS=S > "$work/seq.$b.S.log" 2>&1) || { echo "$b class S: build failed" >&2; status=1; continue; }
    c=0
    convert seq "$b" S 8 "$dir" || c=$?
    case $c in
      3) printf '%-4s %-6s %s\n' "$b" S "stays sequential ($(loops "$dir"))" ;;
      0) if runs=1 best "$dir/ZARN" ./LOAD 8 > /dev/null; then
           printf '%-4s %-6s %s\n' "$b" S "converts (predicted speed-up $(predicted "$dir")), verifies"
         else
           printf '%-4s %-6s %s\n' "$b" S "converts, FAILS to verify"
           status=1
         fi ;;
      *) printf '%-4s %-6s %s\n' "$b" S "zarn or make failed"; status=1 ;;
    esac
  done
fi
echo
echo "load average at the end $(load)"
echo "seq, ftree, zarn: the time the benchmark reports ('Time in seconds'); whole: the converted"
echo "program's whole run (./LOAD, job start included); ftree, zarn, whole: speed-up over seq."
echo "cpu: the processor time of every process of that converted run; near seq, the parallel"
echo "program does no more work than the sequential one, and a speed-up short of the nodes'"
echo "is processors the load took, not the program."
exit $status
