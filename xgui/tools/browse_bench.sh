#!/usr/bin/env bash
# Speed of the browsers on large programs and of the stages that make their
# model: builds browse_bench and the installation without sanitizers
# (build-bench, Release) and runs it. For each size browse_bench writes a
# Fortran 77 program of that many modules, runs the installation's driver
# on it, loads the model as xzarn does and times sorting every pane by every
# column, each filter kind and the summary; it ends with the processor time
# per module of every step, which stays about flat while a step grows
# linearly.
#
# usage: xgui/tools/browse_bench.sh [build directory] [modules ...]
#   Without a build directory (an argument that is no number) it configures
#   and builds build-bench in the repository; a given one must hold
#   xgui/tools/browse_bench and the installation (<build>/zarn). Sizes
#   default to 500 1000 2000.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -ge 1 ] && ! [[ $1 =~ ^[0-9]+$ ]]; then
  build=$(cd "$1" && pwd)
  shift
else
  build=$here/build-bench
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARN_SANITIZE=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target browse_bench zarn zarn.san zarn.dan zarn.pan zarn.tan zarn.gen \
    zarn.inf zarn.mak profiles zarn_codes >/dev/null
fi
[ -x "$build/xgui/tools/browse_bench" ] && [ -x "$build/zarn/zarn" ] || { echo "$0: build $build first" >&2; exit 2; }
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/xgui/tools/browse_bench" -i "$build/zarn" "$@"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
