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

cat > grid.inc <<'EOF'
      INTEGER NX, NY
      PARAMETER (NX = 200, NY = 200)
      DOUBLE PRECISION U(NX, NY), V(NX, NY), W(NX)
      COMMON /FIELD/ U, V, W
EOF

# 100 files x 10 subroutines x 100 lines.
for f in $(seq 1 100); do
  awk -v f="$f" 'BEGIN {
    for (s = 1; s <= 10; s++) {
      name = sprintf("S%03d%02d", f, s)
      printf "C     %s -- generated for the benchmark\n", name
      printf "      SUBROUTINE %s(A, N, T)\n", name
      printf "      INCLUDE '"'"'grid.inc'"'"'\n"
      printf "      INTEGER N, I, J, K\n"
      printf "      DOUBLE PRECISION A(N), T, S\n"
      printf "      S = 0.0D0\n"
      lines = 6
      label = 10
      while (lines < 96) {
        printf "      DO %d J = 1, NY\n", label
        printf "         DO %d I = 2, NX - 1\n", label + 1
        printf "            U(I, J) = V(I - 1, J) + 2.0D0 * V(I, J) + V(I + 1, J)\n"
        printf "            IF (U(I, J) .GT. T) THEN\n"
        printf "               S = S + SQRT(ABS(U(I, J)))\n"
        printf "            ELSE IF (U(I, J) .LT. -T) THEN\n"
        printf "               S = S - MAX(U(I, J), W(I))\n"
        printf "            ELSE\n"
        printf "               W(I) = MOD(I, 7) * 0.5D0 + A(MIN(I, N))\n"
        printf "            END IF\n"
        printf "%5d    CONTINUE\n", label + 1
        printf "%5d CONTINUE\n", label
        label += 10
        printf "      IF (S .GT. 1.0D10) CALL HELPER(S, N)\n"
        printf "      WRITE (6, 100) S, (W(K), K = 1, 3)\n"
        lines += 14
      }
      printf "  100 FORMAT (4F12.4)\n"
      printf "      T = S\n"
      printf "      RETURN\n"
      printf "      END\n"
    }
  }' > "f$f.f"
done
cat > helper.f <<'EOF'
      SUBROUTINE HELPER(S, N)
      DOUBLE PRECISION S
      INTEGER N
      S = S / N
      END
EOF
files=(f*.f helper.f)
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
