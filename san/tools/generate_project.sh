#!/usr/bin/env bash
# Writes the benchmark project into the current directory: 100 files of ten
# subroutines of about 100 lines (COMMON through an INCLUDE, nested DO loops,
# IF blocks, calls and I/O), a helper routine and grid.inc, about 100,000
# lines in all. Prints the names of the source files, one per line.
#
#   san/tools/generate_project.sh [number of files, default 100]
set -euo pipefail
count=${1:-100}

cat > grid.inc <<'INC'
      INTEGER NX, NY
      PARAMETER (NX = 200, NY = 200)
      DOUBLE PRECISION U(NX, NY), V(NX, NY), W(NX)
      COMMON /FIELD/ U, V, W
INC

for f in $(seq 1 "$count"); do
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
  echo "f$f.f"
done
cat > helper.f <<'HELPER'
      SUBROUTINE HELPER(S, N)
      DOUBLE PRECISION S
      INTEGER N
      S = S / N
      END
HELPER
echo helper.f
