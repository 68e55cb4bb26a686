#!/usr/bin/env bash
# Differential test of the whole pipeline: each Fortran 77 program of
# gen/tests/programs is compiled and run sequentially with gfortran, then
# turned into a parallel program by the driver (every stage), built with make
# and run by LOAD under MPI on several node counts in the FLOW and DYNAMIC
# models. The outputs must agree (numbers within a relative tolerance, since
# a reduction combines its parts in another order). Prints one table row per
# program and model:
#
#   program   model    gen  2     3     5
#   steps     flow     3    same  same  same
#
# "gen" is the number of levels handed to workers (0 proves nothing and is a
# failure); a cell is same, DIFFERENT, TIMEOUT, CRASH (LOAD failed), or the
# whole row ZARN-FAILED / MAKE-FAILED / SERIAL (or ZARN- / MAKE-TIMEOUT).
# A program the scheduler keeps sequential on purpose in a model says so in
# a line "C zarn-sequential: <model> <code> <why>" of its source: that row
# reads "kept sequential (<code>)" and passes when the driver ends without a
# parallel program and its output carries message <code>; should the
# program convert after all, the row fails, so the line is kept true.
# Every run has a deadline: -t seconds for each run of a program, five
# times that for the driver and for make (a large program on a loaded
# machine takes minutes to build).
#
#   gen/tools/differential.sh [-p "names"] [-n "2 3 5"] [-m "flow dynamic"]
#                             [-t seconds] [-k workdir] [-f profile]
#                             [-o "switches"] [-g "switches"] [-v]
#
# -o adds driver switches for every program (after its own), e.g. -vw or
# -tms; -g generates the sources again with zarn.gen after the driver, with
# these switches added to the model's, for switches only the GUI passes to
# the generator (-rpdt<n> with -tms in -o); the lines the generated program's traces print (-vm: "start
# <routine>", -vw: "line <n>...: input data are packed & sent" and the like)
# are not the program's output either and are left out of the comparison.
# -f gives the driver a profile (-FS): the tests give the default one without
# its start cost of the job, since these programs gain far less than it.
# ZARN names the installed tree (default: build/zarn of this checkout). A
# program's own driver switches stand in a comment line "C zarn-options: ..."
# of its source, and compiler flags added to both builds, the sequential one
# and make's (e.g. -fcheck=bounds, so that a transfer touching elements past
# an array's end stops the run), in a line "C zarn-fflags: ...";
# programs/oldcode.sh writes the large old-style program. A program whose
# loops each try one case says how many levels it hands to workers in a
# line "C zarn-levels: <n>": a model that converts fewer fails, since a
# case kept sequential proves nothing.
# The lines a STOP prints on standard error ("STOP <message>") must be the
# same too, and on standard error.
# Exit status 0 when every cell is "same", 1 otherwise, 2 on a usage error.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
programs_dir=$here/gen/tests/programs
export ZARN=${ZARN:-$here/build/zarn}

names=""
nodes="2 3 5"
models="flow dynamic"
deadline=120
keep=""
verbose=0
profile=()
switches=""
generator=""
while getopts "p:n:m:t:k:f:o:g:v" opt; do
  case $opt in
    p) names=$OPTARG ;;
    n) nodes=$OPTARG ;;
    m) models=$OPTARG ;;
    t) deadline=$OPTARG ;;
    k) keep=$OPTARG ;;
    f) profile=("-FS$OPTARG") ;;
    o) switches=$OPTARG ;;
    g) generator=$OPTARG ;;
    v) verbose=1 ;;
    *) exit 2 ;;
  esac
done
[ -x "$ZARN/zarn" ] || { echo "differential: no driver in $ZARN; set ZARN or build first" >&2; exit 2; }
build_deadline=$((deadline * 5))
if [ -z "$names" ]; then
  names="$(cd "$programs_dir" && ls *.f | sed 's/\.f$//' | tr '\n' ' ') oldcode"
fi

if [ -n "$keep" ]; then
  mkdir -p "$keep" && work=$(cd "$keep" && pwd)
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-differential.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
export HOME=$work   # no user defaults file changes the driver's choices
# The MPI library's hardware discovery loads a component that connects to
# every local X server (:0, :1, ...) to look for graphics cards. The GUI
# tests start and stop X servers of their own while these rows run; one that
# goes away in the middle of that handshake ends the rank with an X I/O
# error, and the row reads as a CRASH. The runs need no graphics cards.
export HWLOC_COMPONENTS=-gl

# same_output <expected> <actual>: the same lines, each with the same fields;
# two fields that are both numbers may differ by a relative 1e-9 (absolute
# below 1e-12). The two lines a time-profiled parallel program prints at its
# end (-tm with p, s or i: its run time) are not the program's own output.
same_output() {
  awk -v tol=1e-9 '
    function isnum(s) { return s ~ /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/ }
    function abs(x) { return x < 0 ? -x : x }
    NR == FNR { want[FNR] = $0; n = FNR; next }
    /^ Parallel program was stoped\.$/ || /^ Integral time : / { next }
    /^ start [a-z_0-9]+$/ { next }
    /^ line [0-9]+.*: (input data are packed & sent|output data are received & unpacked) *$/ { next }
    {
      got++
      if (!(got in want)) exit 1
      if ($0 == want[got]) next
      m = split(want[got], w); k = split($0, g)
      if (m != k) exit 1
      for (i = 1; i <= m; i++) {
        if (w[i] == g[i]) continue
        if (!isnum(w[i]) || !isnum(g[i])) exit 1
        d = abs(w[i] - g[i]); s = abs(w[i]) > abs(g[i]) ? abs(w[i]) : abs(g[i])
        if (d > tol * s && d > 1e-12) exit 1
      }
    }
    END { if (got != n) exit 1 }' "$1" "$2"
}

# same_stop <expected.err> <actual.err>: the lines the STOP statements
# print on standard error ("STOP <message or code>") are the same; the rest
# of standard error (the MPI layer's own lines) is not compared.
same_stop() {
  cmp -s <(grep '^STOP' "$1") <(grep '^STOP' "$2")
}

# run <seconds> <output> <command...>: the command's status, 124 after the
# deadline; standard output to <output>, standard error beside it (.err).
run() {
  local limit=$1 log=$2; shift 2
  timeout -k 5 "$limit" "$@" > "$log" 2> "$log.err"
}

# said_kept <dir>: the driver's log in <dir> holds the message $kept, the
# one the program's "zarn-sequential" line says keeps it sequential.
said_kept() {
  grep -q "^$kept : " "$1/zarn.log" "$1/zarn.log.err"
}

# source_of <name> <dir>: puts <name>.f into <dir>.
source_of() {
  if [ "$1" = oldcode ]; then
    "$programs_dir/oldcode.sh" > "$2/oldcode.f"
  else
    cp "$programs_dir/$1.f" "$2/"
  fi
}

failed=0
printf '%-10s %-8s %-4s' program model gen
for n in $nodes; do printf ' %-9s' "$n"; done
printf '\n'
for name in $names; do
  dir=$work/$name
  mkdir -p "$dir"
  if ! source_of "$name" "$dir"; then
    printf '%-10s no such program\n' "$name"; failed=1; continue
  fi
  options="$(sed -n 's/^[Cc*] zarn-options: *//p' "$dir/$name.f" | head -1) $switches"
  fflags=$(sed -n 's/^[Cc*] zarn-fflags: *//p' "$dir/$name.f" | head -1)
  want_levels=$(sed -n 's/^[Cc*] zarn-levels: *\([0-9][0-9]*\).*/\1/p' "$dir/$name.f" | head -1)
  # shellcheck disable=SC2086
  (cd "$dir" && run "$deadline" gfortran.log gfortran -std=legacy -O $fflags -o sequential "$name.f" &&
     run "$deadline" sequential.out ./sequential)
  if [ $? -ne 0 ]; then
    printf '%-10s sequential program failed (%s)\n' "$name" "$dir"; failed=1; continue
  fi
  for model in $models; do
    case $model in
      flow) switch=-2sf ;;
      dynamic) switch=-1sf ;;
      *) echo "differential: model flow or dynamic, not $model" >&2; exit 2 ;;
    esac
    mdir=$dir/$model
    rm -rf "$mdir" && mkdir -p "$mdir"
    cp "$dir/$name.f" "$mdir/"
    printf '%-10s %-8s ' "$name" "$model"
    kept=$(sed -n "s/^[Cc*] zarn-sequential: *$model  *\([0-9][0-9]*\).*/\1/p" "$dir/$name.f" | head -1)
    # shellcheck disable=SC2086
    (cd "$mdir" && run "$build_deadline" zarn.log "$ZARN/zarn" -savetmp "${profile[@]}" $switch $options "$name.f")
    status=$?
    if [ $status -eq 124 ]; then
      printf '%-4s ZARN-TIMEOUT\n' -; failed=1; continue
    elif [ $status -ne 0 ] && [ -n "$kept" ] && said_kept "$mdir"; then
      printf '%-4s kept sequential (%s)\n' - "$kept"; continue
    elif [ $status -ne 0 ]; then
      printf '%-4s ZARN-FAILED (status %s)\n' - "$status"; failed=1
      [ $verbose = 1 ] && tail -n 20 "$mdir/zarn.log" "$mdir/zarn.log.err"
      continue
    fi
    if [ -n "$generator" ]; then
      # The driver's database (-savetmp keeps it, in plain files) and its
      # compiler, as Makefile.cfg records it.
      fc=$(sed -n 's/^-fc *//p' "$mdir/ZARN/Makefile.cfg" | head -1)
      # shellcheck disable=SC2086
      (cd "$mdir" && run "$build_deadline" generator.log "$ZARN/zarn.gen" -m./zarn.tmp/ -tg./ZARN/ -f \
         "${profile[@]}" "-BL$ZARN/libZARN.a" "-Fc${fc:-f77}" $options $generator $switch)
      status=$?
      if [ $status -ne 0 ]; then
        printf '%-4s GENERATOR-FAILED (status %s)\n' - "$status"; failed=1; continue
      fi
    fi
    levels=$(cat "$mdir"/ZARN/master*.f 2>/dev/null | grep -ci '^ *call zarn_exec_level_')
    if [ -n "$kept" ]; then
      if [ "$levels" -eq 0 ] && said_kept "$mdir"; then
        printf '%-4s kept sequential (%s)\n' 0 "$kept"
      else
        printf '%-4s CONVERTED (the source says kept sequential: %s)\n' "$levels" "$kept"; failed=1
      fi
      continue
    fi
    if [ "$levels" -eq 0 ]; then
      printf '%-4s SERIAL (nothing handed to workers)\n' 0; failed=1; continue
    fi
    if [ -n "$want_levels" ] && [ "$levels" -lt "$want_levels" ]; then
      printf '%-4s FEWER LEVELS (the source says %s)\n' "$levels" "$want_levels"; failed=1; continue
    fi
    printf '%-4s' "$levels"
    make_args=()
    if [ -n "$fflags" ]; then
      make_args=("FFLAGS=$(sed -n 's/^FFLAGS *= *//p' "$mdir/ZARN/Makefile" | head -1) $fflags")
    fi
    (cd "$mdir/ZARN" && run "$build_deadline" ../make.log make "${make_args[@]}")
    status=$?
    if [ $status -eq 124 ]; then
      printf ' MAKE-TIMEOUT\n'; failed=1; continue
    elif [ $status -ne 0 ]; then
      printf ' MAKE-FAILED\n'; failed=1
      [ $verbose = 1 ] && grep -i -B2 -A4 error "$mdir/make.log" "$mdir/make.log.err" | head -40
      continue
    fi
    for n in $nodes; do
      out=$mdir/run$n.out
      (cd "$mdir/ZARN" && run "$deadline" "$out" ./LOAD "$n")
      status=$?
      if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        cell=TIMEOUT
      elif [ $status -ne 0 ]; then
        cell=CRASH
      elif same_output "$dir/sequential.out" "$out" && same_stop "$dir/sequential.out.err" "$out.err"; then
        cell=same
      else
        cell=DIFFERENT
      fi
      [ "$cell" = same ] || failed=1
      printf ' %-9s' "$cell"
      if [ "$cell" != same ] && [ $verbose = 1 ]; then
        printf '\n'; diff "$dir/sequential.out" "$out" | head -20
        [ "$cell" = DIFFERENT ] || { echo "status $status; its standard error:"; tail -n 20 "$out.err"; }
      fi
    done
    printf '\n'
  done
done
[ -n "$keep" ] && echo "work kept in $work"
exit $failed
