#!/usr/bin/env bash
# Cost of the file layer's write opens on a fresh database: zarn.san -f (plain
# files, as the driver runs it) on a generated project small enough that the
# opening and closing of its few hundred new database files weigh as much as
# the parsing. For each installation given, prints the number of database
# files, the best wall time of several runs (taken around GNU time, whose
# own figure has a resolution of 10 ms) with that run's processor time and
# its context switches (voluntary: the waits, for the disk among them;
# involuntary), side by side. The database is made in the temporary
# directory, whose file system is printed: the flush a truncation to nothing
# starts at a close shows on ext4, not on tmpfs. Where strace is installed,
# one more run of each counts the opens (and how many failed), truncations
# and descriptor-flag calls, which a loaded machine's times may hide.
#
#   san/tools/bench_new_files.sh [label=]<installation> ...
#
# An installation is a build's zarn/ directory (zarn.san and fun.std). To
# compare with an earlier version, build only what the run needs from that
# commit's tree, without sanitizers:
#
#   git archive <commit> | tar -x -C <dir>
#   cmake -S <dir> -B <dir>/build -DZARN_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release
#   cmake --build <dir>/build --target zarn.san profiles
#
# ZARN_BENCH_FILES sets the generated project's size (files of ten
# subroutines, default 3: 31 modules), ZARN_BENCH_RUNS the runs per
# installation (default 20).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for the context switches" >&2; exit 2; }
files=${ZARN_BENCH_FILES:-3}
runs=${ZARN_BENCH_RUNS:-20}

work=$(mktemp -d "${TMPDIR:-/tmp}/zarn-bench-new-files.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mapfile -t sources < <("$here/san/tools/generate_project.sh" "$files")
echo "project: $(cat "${sources[@]}" | wc -l) lines in ${#sources[@]} files; database on $(stat -f -c %T "$work"), $runs runs each"
printf '%-14s %8s %10s %10s %10s %12s %s\n' installation "db files" "best ms" "cpu ms" "voluntary" "involuntary" \
  "$(command -v strace >/dev/null && echo "  opens (failed) truncations fcntl")"

for given in "$@"; do
  label=${given%%=*}
  install=${given#*=}
  [ "$label" != "$given" ] || label=$(basename "$(dirname "$install")")
  [ -x "$install/zarn.san" ] || { echo "no $install/zarn.san; build first" >&2; exit 2; }
  install=$(cd "$install" && pwd)
  best="" best_cpu="" best_voluntary="" best_involuntary="" count=0
  for _ in $(seq 1 "$runs"); do
    rm -rf db && mkdir db
    start=$EPOCHREALTIME
    ZARN=$install /usr/bin/time -f '%U %S %w %c' -o times \
      "$install/zarn.san" "${sources[@]}" -mdb -FS"$install/fun.std/Generic/f77" -f >/dev/null
    seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
    read -r user system voluntary involuntary < times
    count=$(find db -type f | wc -l)
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
      best_cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
      best_voluntary=$voluntary
      best_involuntary=$involuntary
    fi
  done
  calls=""
  if command -v strace >/dev/null; then
    rm -rf db && mkdir db
    ZARN=$install strace -f -c -o calls "$install/zarn.san" "${sources[@]}" -mdb -FS"$install/fun.std/Generic/f77" -f \
      >/dev/null 2>&1 || true
    calls=$(awk '$NF == "openat" { opens = $4; failed = ($5 ~ /^[0-9]+$/) ? $5 : 0 }
                 $NF == "ftruncate" { truncations = $4 } $NF == "fcntl" { flags = $4 }
                 END { printf "  %5d (%d) %11d %5d", opens, failed, truncations, flags }' calls)
  fi
  printf '%-14s %8d %10.0f %10.0f %10d %12d%s\n' "$label" "$count" "$(awk -v s="$best" 'BEGIN { print s * 1000 }')" \
    "$(awk -v s="$best_cpu" 'BEGIN { print s * 1000 }')" "$best_voluntary" "$best_involuntary" "$calls"
done
