#!/usr/bin/env bash
# Ping-pong of 8 bytes and of 1 MiB between two nodes of this host through
# the runtime library (zarn_net_send / zarn_net_receive in packets), beside
# the same exchange in plain MPI (MPI_SEND / MPI_RECV), in one job.  Prints
# one-way microseconds and the ratio runtime / plain MPI for each size.
#
# usage: runtime/tools/bench_pingpong.sh [build directory] [runs]
#   The build directory defaults to ./build; each run starts a new job.
#   The program is built with the tools of the profile Generic/f77 and
#   started with its LOAD, as a generated program is.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-3}
config=$build/zarn/config/Generic/f77
[ -x "$config/LOAD" ] || { echo "bench_pingpong: no $config/LOAD; build first" >&2; exit 1; }

tool() { sed -n "s/^$1=//p" "$config/tools.cfg"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$config/LOAD" "$config/libZARN.a" "$work/"
cd "$work"
# shellcheck disable=SC2046
$(tool fc) $(tool ff) -c "$here/runtime/tools/pingpong.f" -o pingpong.o 2>/dev/null
# shellcheck disable=SC2046
$(tool ld) pingpong.o libZARN.a $(tool ldf) -o master

echo "ping-pong, one-way time (best round of each run); $(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg)"
for run in $(seq "$runs"); do
  ./LOAD 2
done
