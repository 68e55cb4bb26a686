#!/usr/bin/env bash
# Speed of the whole pipeline against the compiler: generates Fortran 77
# projects of about 10,000 and 20,000 lines (subroutines over COMMON arrays
# with nested DO loops of intrinsic-heavy statements, IF blocks, reductions,
# calls and I/O, called from one main program), runs the driver on each as a user does (`zarn -full *.f` in
# the sources' directory: all seven stages, the information collector too)
# and `gfortran -O2 -c` on the same sources, and prints the time of each
# stage, the total, the ratio to the compiler, and the load average of the
# machine at the start and the end of each measure. Near-linear growth shows
# as a ratio near 2 between the sizes. Use a build without sanitizers:
#
#   pipeline/tools/bench_pipeline.sh [build directory, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
export ZARN=$build/zarn
[ -x "$ZARN/zarn" ] || { echo "no $ZARN/zarn; build first" >&2; exit 2; }
compiler=${FC:-gfortran}

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-pipeline.XXXXXX")
trap 'rm -rf "$work"' EXIT

# generate <directory> <files>: <files> files of 8 subroutines of about 120
# lines each, and the main program that calls them all.
generate() {
  local dir=$1 files=$2
  mkdir -p "$dir"
  cat > "$dir/state.inc" <<'INC'
      INTEGER N, M
      PARAMETER (N = 4000, M = 400)
      DOUBLE PRECISION P(N, M), Q(N, M), R(N)
      COMMON /STATE/ P, Q, R
INC
  {
    echo "      PROGRAM PIPE"
    echo "      INCLUDE 'state.inc'"
    echo "      INTEGER I, J"
    echo "      DOUBLE PRECISION TOTAL"
    echo "      DO 10 J = 1, M"
    echo "         DO 10 I = 1, N"
    echo "            P(I, J) = DBLE(I + J) / DBLE(N)"
    echo "            Q(I, J) = 0.0D0"
    echo "   10 CONTINUE"
    echo "      TOTAL = 0.0D0"
    for f in $(seq 1 "$files"); do
      for s in $(seq 1 8); do printf '      CALL K%03d%d(TOTAL)\n' "$f" "$s"; done
    done
    echo "      WRITE (6, '(A, E16.8)') ' TOTAL', TOTAL"
    echo "      END"
  } > "$dir/main.f"
  for f in $(seq 1 "$files"); do
    awk -v f="$f" 'BEGIN {
      for (s = 1; s <= 8; s++) {
        printf "      SUBROUTINE K%03d%d(TOTAL)\n", f, s
        printf "      INCLUDE '"'"'state.inc'"'"'\n"
        printf "      INTEGER I, J\n"
        printf "      DOUBLE PRECISION TOTAL, ACC\n"
        printf "      ACC = 0.0D0\n"
        label = 100
        for (b = 0; b < 8; b++) {
          printf "      DO %d J = 1, M\n", label
          printf "         DO %d I = 2, N - 1\n", label
          printf "            Q(I, J) = 0.25D0 * (P(I - 1, J) + 2.0D0 * P(I, J)\n"
          printf "     &              + P(I + 1, J)) + %d.0D-3\n", b + 1
          printf "     &              + SQRT(P(I, J)) * SIN(P(I, J)) + EXP(-P(I, J))\n"
          printf "     &              * COS(P(I, J)) + LOG(1.0D0 + P(I, J))\n"
          printf "  %d    CONTINUE\n", label
          printf "      DO %d I = 1, N\n", label + 1
          printf "         IF (Q(I, 1) .GT. R(I)) THEN\n"
          printf "            R(I) = Q(I, 1)\n"
          printf "         ELSE\n"
          printf "            R(I) = 0.5D0 * (R(I) + Q(I, M))\n"
          printf "         END IF\n"
          printf "         ACC = ACC + R(I)\n"
          printf "  %d CONTINUE\n", label + 1
          label += 10
        }
        printf "      TOTAL = TOTAL + ACC / DBLE(N)\n"
        printf "      END\n"
      }
    }' > "$dir/k$f.f"
  done
}

# calc <expression>: its value with four decimals (awk, not bc, which a
# fresh machine may lack).
calc() { awk "BEGIN { printf \"%.4f\", $1 }"; }

# children_cpu: sets $cpu to the processor time (user and system) of every
# child waited for so far, a steadier figure than the wall time on a loaded
# machine. `times` runs in this shell, not in a command substitution, whose
# subshell has waited for no one.
children_cpu() {
  times >"$work/times"
  cpu=$(awk 'NR == 2 { split($1, u, "m"); split($2, s, "m"); printf "%.2f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$work/times")
}

# run <size name> <files>
run() {
  local name=$1 files=$2 dir=$work/$1
  generate "$dir" "$files"
  local lines
  lines=$(cat "$dir"/*.f | wc -l)
  cd "$dir"
  local sources
  sources=$(ls ./*.f | sort)
  # Every line of the driver is stamped as it comes; its banners mark where
  # each stage starts.
  local log=$work/$name.log start=$EPOCHREALTIME status cpu_start
  children_cpu
  cpu_start=$cpu
  echo "== $name: $lines lines in $((files + 1)) files"
  set +o pipefail
  echo "   load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
  "$ZARN/zarn" -full $sources 2>&1 | while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done > "$log"
  status=${PIPESTATUS[0]}
  set -o pipefail
  local end=$EPOCHREALTIME
  awk -v end="$end" '
    / \*\* STAGE [0-9]+ \*\* / {
      if (name != "") printf "   %-32s %8.2f s\n", name, $1 - at
      name = $0; sub(/^[^ ]+ \*\* STAGE [0-9]+ \*\* /, "", name); sub(/: *$/, "", name)
      at = $1
    }
    END { if (name != "") printf "   %-32s %8.2f s\n", name, end - at }' "$log"
  local total
  total=$(calc "$end - $start")
  local total_cpu
  children_cpu
  total_cpu=$(calc "$cpu - $cpu_start")
  printf '   pipeline total                   %8.2f s  (processor time %.2f s)\n' "$total" "$total_cpu"
  if [ "$status" -ne 0 ]; then
    echo "   the driver ended with status $status:"
    grep -v ' \*\* STAGE \| PROFILE: ' "$log" | cut -d' ' -f2- | grep -v '^ *$' | tail -3 | sed 's/^/     /'
  fi
  rm -rf zarn.tmp ZARN
  start=$EPOCHREALTIME
  children_cpu
  cpu_start=$cpu
  "$compiler" -O2 -std=legacy -c $sources
  local compiled compiled_cpu
  compiled=$(calc "$EPOCHREALTIME - $start")
  children_cpu
  compiled_cpu=$(calc "$cpu - $cpu_start")
  printf '   %s -O2 -c                  %8.2f s  (processor time %.2f s)\n' "$compiler" "$compiled" "$compiled_cpu"
  printf '   pipeline / compiler              %8.2f   (processor time %.2f)\n' "$(calc "$total / $compiled")" \
    "$(calc "$total_cpu / $compiled_cpu")"
  echo "   load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  cd "$work"
}

run small 10
run large 20
