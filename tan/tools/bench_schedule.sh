#!/usr/bin/env bash
# Speed of the scheduler: generates Fortran 77 projects of growing size
# (subroutines with parallel and sequential DO loops, nested loops, I/O, a
# helper called from every subroutine, all called from the main program),
# runs the analysis stages on each once, then times zarn.tan alone, as the
# driver runs it, and prints the time per thousand lines. The growth should
# be close to linear. Without a zarn.dan that writes the data-usage files the
# stand-in pan_usage_fixture of the build writes them (build that target
# too). Use an installation built without sanitizers:
#
#   tan/tools/bench_schedule.sh [installation directory, default build/zarn] [sizes, default "25 50 100 200"]
#
# A size is the number of subroutines (each about 30 lines).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
install=${1:-$here/build/zarn}
sizes=${2:-"25 50 100 200"}
for p in zarn.san zarn.dan zarn.pan zarn.tan; do
  [ -x "$install/$p" ] || { echo "no $install/$p; build first" >&2; exit 2; }
done
install=$(cd "$install" && pwd)
build=$(dirname "$install")
export ZARN=$install
profile="$install/fun.std/Generic/f77"

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-tan.XXXXXX")
trap 'rm -rf "$work"' EXIT
# A second run of zarn.tan on a network whose messages cost next to
# nothing: every loop with time is then worth splitting, every module is a
# candidate, and the search over configurations is as large as it gets.
free="$work/free-network.txt"
sed 's/^\$NET2:.*/$NET2:0:1:0.001;/' "$here/tan/tests/programs/profile.txt" > "$free"

generate() {  # $1: directory, $2: number of subroutines
  local dir=$1 n=$2
  mkdir -p "$dir"
  awk -v n="$n" 'BEGIN {
    printf "      PROGRAM BENCH\n"
    printf "      INTEGER N\n      PARAMETER (N = 2000)\n"
    printf "      DOUBLE PRECISION A(N), B(N), T\n"
    printf "      T = 0.0D0\n"
    for (s = 1; s <= n; s++) printf "      CALL S%04d(A, B, N, T)\n", s
    printf "      WRITE (6, *) T\n      END\n"
    printf "      SUBROUTINE HELP(X, T)\n      DOUBLE PRECISION X, T\n      T = T + X\n      END\n"
  }' > "$dir/main.f"
  awk -v n="$n" 'BEGIN {
    for (s = 1; s <= n; s++) {
      printf "      SUBROUTINE S%04d(A, B, N, T)\n", s
      printf "      INTEGER N, I, J, K\n"
      printf "      DOUBLE PRECISION A(N), B(N), T, S, C(50, 50)\n"
      printf "      DO 10 I = 1, N\n"
      printf "         S = I * 1.0D-3\n"
      printf "         DO 5 K = 1, %d\n", 20 + (s % 7) * 10
      printf "            S = SQRT(S * S + 1.0D0)\n"
      printf "    5    CONTINUE\n"
      printf "         A(I) = S\n"
      printf "   10 CONTINUE\n"
      printf "      DO 20 I = 2, N\n"
      printf "         B(I) = B(I - 1) + A(I)\n"
      printf "   20 CONTINUE\n"
      printf "      DO 40 J = 1, 50\n"
      printf "         DO 30 I = 1, 50\n"
      printf "            C(I, J) = A(I) * A(J) + B(I + J)\n"
      printf "   30    CONTINUE\n"
      printf "   40 CONTINUE\n"
      printf "      DO 50 I = 1, N\n"
      printf "         B(I) = B(I) + 1.0D0\n"
      printf "   50 CONTINUE\n"
      printf "      S = 0.0D0\n"
      printf "      DO 60 I = 1, 50\n"
      printf "         S = S + C(I, I)\n"
      printf "   60 CONTINUE\n"
      printf "      IF (S .GT. 1.0D30) WRITE (6, *) S\n"
      printf "      CALL HELP(S, T)\n"
      printf "      T = T + B(N)\n"
      printf "      END\n"
    }
  }' > "$dir/subs.f"
}

# Each zarn.tan run is timed by GNU time: clock seconds, and processor
# seconds (user + system), the steadier figure on a shared machine; the
# machine's load average (1 minute) is printed beside each row.
timed() {  # $1: file for the times, then the command; its exit status
  /usr/bin/time -f '%e %U %S' -o "$1" "${@:2}"
}
cpu() { awk '{ printf "%.2f", $2 + $3 }' "$1"; }
clock() { awk '{ printf "%.2f", $1 }' "$1"; }

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
printf '%6s %7s %7s %8s %8s %10s %10s %9s %10s %6s %9s\n' subs lines modules "tan (s)" "cpu (s)" "cpu s/kl" \
  "free (s)" "free cpu" "PAR levs" load usage
for n in $sizes; do
  dir="$work/p$n"
  generate "$dir" "$n"
  mkdir -p "$dir/db" "$dir/ZARN"
  printf '%s\n' "$dir/main.f" "$dir/subs.f" > "$dir/db/project.prj"
  common=("&$dir/db/project.prj" "-m$dir/db/" "-tg$dir/ZARN" "-FS$profile" -f)
  ( cd "$dir" &&
    "$install/zarn.san" "${common[@]}" -cont19 >/dev/null &&
    "$install/zarn.dan" "${common[@]}" -nosubrg -op1 >/dev/null )
  # Until zarn.dan writes its second pass (statement times, I/O rows), the
  # parallelism analysis's stand-in writes the data-usage files.
  usage=zarn.dan
  if ! compgen -G "$dir/db/*.tm0" >/dev/null; then
    [ -x "$build/pan/pan_usage_fixture" ] || { echo "no $build/pan/pan_usage_fixture; build it first" >&2; exit 2; }
    "$build/pan/pan_usage_fixture" "$dir/db"
    usage=stand-in
  fi
  ( cd "$dir" &&
    "$install/zarn.pan" "&$dir/db/project.prj" "-m$dir/db/" "-tg$dir/ZARN" -f "-FS$profile" -info -par -norw -op1 -np8 >/dev/null )
  lines=$(cat "$dir/main.f" "$dir/subs.f" | wc -l)
  status=0
  ( cd "$dir" && timed "$work/t" "$install/zarn.tan" "${common[@]}" -np8 >/dev/null 2>&1 ) || status=$?
  case $status in 0|127) ;; *) echo "zarn.tan ended with $status" >&2; exit 1;; esac
  status=0
  ( cd "$dir" && timed "$work/tf" "$install/zarn.tan" "&$dir/db/project.prj" "-m$dir/db/" "-tg$dir/ZARN" "-FS$free" \
      -f -ls -np8 >/dev/null 2>&1 ) || status=$?
  case $status in 0|127) ;; *) echo "zarn.tan (free network) ended with $status" >&2; exit 1;; esac
  parallel=$(grep -c '^  Level.* PAR' "$dir/ZARN/project.prj.SCH" || true)
  printf '%6d %7d %7d %8s %8s %10.4f %10s %9s %10d %6s %9s\n' "$n" "$lines" "$((n + 2))" "$(clock "$work/t")" \
    "$(cpu "$work/t")" "$(echo "$(cpu "$work/t") * 1000 / $lines" | bc -l)" "$(clock "$work/tf")" "$(cpu "$work/tf")" \
    "$parallel" "$(cut -d' ' -f1 /proc/loadavg)" "$usage"
done
