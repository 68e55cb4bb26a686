#!/usr/bin/env bash
# Speed of the data-usage analysis: generates Fortran 77 projects of about
# 100,000 and 50,000 lines (files of subroutines with COMMON, nested DO
# loops, IF blocks, array arguments with other lower bounds, a call chain
# and I/O, all reached from one main program), then times zarn.san and
# zarn.dan over each as the driver runs them. Near-linear growth shows as a
# ratio near 2. Use a build without sanitizers:
#
#   dan/tools/bench_usage.sh [build directory, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
install=$build/zarn
[ -x "$install/zarn.dan" ] || { echo "no $install/zarn.dan; build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-dan.XXXXXX")
[ -n "${ZARN_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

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
        printf "      DOUBLE PRECISION A(N), T, S, R(0:NX)\n"
        printf "      S = 0.0D0\n"
        lines = 5
        label = 10
        while (lines < 94) {
          printf "      DO %d J = 1, NY\n", label
          printf "         DO %d I = 2, NX - 1\n", label + 1
          printf "            U(I, J) = V(I - 1, J) + 2.0D0 * V(I, J) + V(I + 1, J)\n"
          printf "            IF (U(I, J) .GT. T) THEN\n"
          printf "               S = S + SQRT(ABS(U(I, J)))\n"
          printf "            ELSE\n"
          printf "               W(I) = MOD(I, 7) * 0.5D0 + A(MIN(I, N))\n"
          printf "            END IF\n"
          printf "%5d    CONTINUE\n", label + 1
          printf "            R(J) = W(J)\n"
          printf "%5d CONTINUE\n", label
          label += 10
          printf "      CALL HELPER(S, N)\n"
          printf "      CALL SMOOTH(R, NX)\n"
          printf "      WRITE (6, 100) S, (W(K), K = 1, 3)\n"
          lines += 14
        }
        printf "  100 FORMAT (4F12.4)\n"
        printf "      T = S + R(1)\n"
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
      SUBROUTINE SMOOTH(B, M)
      INTEGER M, I
      DOUBLE PRECISION B(M)
      DO 10 I = 2, M - 1
         B(I) = 0.5D0 * (B(I - 1) + B(I + 1))
   10 CONTINUE
      CALL HELPER(B(1), M)
      END
HLP
}

# seconds <command...>: runs the command, prints its wall time.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# run <directory>: zarn.san then zarn.dan, each timed; prints lines and seconds.
run() {
  local dir=$1
  cd "$dir"
  mkdir -p db out
  ls main.f f*.f helper.f > db/project.prj
  local common=("&db/project.prj" -mdb -tgout "-FS$install/fun.std/Generic/f77" -f)
  local san dan
  san=$(seconds "$install/zarn.san" "${common[@]}" -cont19)
  dan=$(seconds "$install/zarn.dan" "${common[@]}")
  [ -f db/0.len ] || { echo "zarn.dan wrote no 0.len" >&2; exit 1; }
  echo "$(cat main.f f*.f helper.f | wc -l) $san $dan"
}

generate "$work/large" 100
generate "$work/half" 50
read -r large_lines large_san large_dan < <(run "$work/large")
read -r half_lines half_san half_dan < <(run "$work/half")
printf '%-10s %8s %10s %10s\n' "" lines zarn.san zarn.dan
printf '%-10s %8d %9.2fs %9.2fs\n' large "$large_lines" "$large_san" "$large_dan"
printf '%-10s %8d %9.2fs %9.2fs\n' half "$half_lines" "$half_san" "$half_dan"
printf 'zarn.dan ratio large/half: %.2f\n' "$(echo "$large_dan / $half_dan" | bc -l)"
