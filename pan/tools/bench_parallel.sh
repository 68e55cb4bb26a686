#!/usr/bin/env bash
# Speed of the parallelism analysis: generates Fortran 77 projects of about
# 100,000 and 50,000 lines (files of subroutines with COMMON, nested DO
# loops, IF blocks, calls and I/O, all called from one main program), runs
# the syntax and data-usage stages over each, then times zarn.pan (with
# -info, as the driver runs it). Near-linear growth shows as a ratio near 2;
# the rows of the data-usage files span every global name, so the database
# itself grows a little faster than the program, and the stage with it.
# Without a zarn.dan that writes the data-usage files, the stand-in
# pan_usage_fixture of the build writes them. Use a build without sanitizers:
#
#   pan/tools/bench_parallel.sh [build directory, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
install=$build/zarn
[ -x "$install/zarn.pan" ] || { echo "no $install/zarn.pan; build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-pan.XXXXXX")
trap '[ -n "${ZARN_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

# generate <directory> <files>: <files> x 10 subroutines x about 100 lines.
generate() {
  local dir=$1 files=$2
  mkdir -p "$dir"
  cat > "$dir/grid.inc" <<'INC'
      INTEGER NX, NY
      PARAMETER (NX = 200, NY = 200)
      DOUBLE PRECISION U(NX, NY), V(NX, NY), W(NX)
      COMMON /FIELD/ U, V, W
INC
  {
    echo "      PROGRAM BENCH"
    echo "      DOUBLE PRECISION A(100), T"
    for f in $(seq 1 "$files"); do
      for s in $(seq 1 10); do printf '      CALL S%03d%02d(A, 100, T)\n' "$f" "$s"; done
    done
    echo "      END"
  } > "$dir/main.f"
  for f in $(seq 1 "$files"); do
    awk -v f="$f" 'BEGIN {
      for (s = 1; s <= 10; s++) {
        name = sprintf("S%03d%02d", f, s)
        printf "      SUBROUTINE %s(A, N, T)\n", name
        printf "      INCLUDE '"'"'grid.inc'"'"'\n"
        printf "      INTEGER N, I, J, K\n"
        printf "      DOUBLE PRECISION A(N), T, S\n"
        printf "      S = 0.0D0\n"
        lines = 5
        label = 10
        while (lines < 96) {
          printf "      DO %d J = 1, NY\n", label
          printf "         DO %d I = 2, NX - 1\n", label + 1
          printf "            U(I, J) = V(I - 1, J) + 2.0D0 * V(I, J) + V(I + 1, J)\n"
          printf "            IF (U(I, J) .GT. T) THEN\n"
          printf "               S = S + SQRT(ABS(U(I, J)))\n"
          printf "            ELSE\n"
          printf "               W(I) = MOD(I, 7) * 0.5D0 + A(MIN(I, N))\n"
          printf "            END IF\n"
          printf "%5d    CONTINUE\n", label + 1
          printf "%5d CONTINUE\n", label
          label += 10
          printf "      CALL HELPER(S, N)\n"
          printf "      CALL HELPER(T, N)\n"
          printf "      WRITE (6, 100) S, (W(K), K = 1, 3)\n"
          lines += 13
        }
        printf "  100 FORMAT (4F12.4)\n"
        printf "      T = S\n"
        printf "      END\n"
      }
    }' > "$dir/f$f.f"
  done
  cat > "$dir/helper.f" <<'HLP'
      SUBROUTINE HELPER(S, N)
      DOUBLE PRECISION S
      INTEGER N
      S = S / N
      END
HLP
}

# run <directory>: the earlier stages, then zarn.pan timed; prints its seconds.
run() {
  local dir=$1
  cd "$dir"
  mkdir -p db out
  ls main.f f*.f helper.f > db/project.prj
  local common=("&db/project.prj" -mdb -tgout "-FS$install/fun.std/Generic/f77" -f)
  "$install/zarn.san" "${common[@]}" -cont19 > /dev/null
  # A zarn.dan that runs its second pass leaves the statements' rows (.io).
  if [ -x "$install/zarn.dan" ] && "$install/zarn.dan" "${common[@]}" > /dev/null 2>&1 && compgen -G 'db/*.io' > /dev/null; then
    usage=zarn.dan
  else
    "$build/pan/pan_usage_fixture" db
    usage=stand-in
  fi
  # The best of three runs, in processor seconds (user + system): a shared
  # machine makes elapsed times noisy.
  local best=""
  for _ in 1 2 3; do
    local t
    /usr/bin/time -o times -f '%U %S' "$install/zarn.pan" "${common[@]}" -info -np8 > /dev/null
    t=$(awk '{ print $1 + $2 }' times)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$(cat main.f f*.f helper.f | wc -l) $usage $best $(du -sm db | cut -f1)"
}

generate "$work/large" 100
generate "$work/half" 50
read -r large_lines usage large_time large_db < <(run "$work/large")
read -r half_lines _ half_time half_db < <(run "$work/half")
printf 'data-usage files:  %s\n' "$usage"
printf 'zarn.pan %6d lines: %6.2f s of processor time, database %d MB\n' "$large_lines" "$large_time" "$large_db"
printf 'zarn.pan %6d lines: %6.2f s of processor time, database %d MB\n' "$half_lines" "$half_time" "$half_db"
printf 'ratio of times:    %6.2f (of databases: %.2f)\n' "$(echo "$large_time / $half_time" | bc -l)" \
  "$(echo "$large_db / $half_db" | bc -l)"
