#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What hexora costs while it waits on its result screen: it runs a consultation in a detached
# tmux pane, waits until the title has come to rest, then measures over SECONDS of wall time
# the processor time of all its threads, the write calls it makes and how often its threads
# wake.
# Usage: idle_cpu.sh [HEXORA] [SECONDS]   (defaults: build/bin/hexora, 10)
set -eu
export LC_ALL=C.UTF-8
HEXORA=$(realpath "${1:-build/bin/hexora}")
SECONDS_=${2:-10}
command -v tmux >/dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hexora-idle-XXXXXX")
SOCKET=hexora-idle-$$
export TMUX_TMPDIR=$WORK  # the server's socket goes with the work folder
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'T kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

printf 'AB\nThe result screen\nwaits for a key\n' >"$WORK/hexora.dat"
T new-session -d -s idle -x 80 -y 25 "cd '$WORK' && exec '$HEXORA'"
row() { T capture-pane -p -t idle | sed -n "${1}p"; }
wait_until() {
  for _ in $(seq 300); do "$@" && return 0; sleep 0.05; done
  echo "idle_cpu: the consultation did not get there" >&2
  exit 1
}
prompted() { [[ "$(row 1)" == Please* ]]; }
at_rest() { local L; L=$(row 21); [ "${L:32:17}" == "■ КНИГА ПЕРЕМЕН ■" ]; }

wait_until prompted
PID=$(T display -p -t idle '#{pane_pid}')
for _ in 1 2 3 4 5 6; do
  sleep 0.15
  T send-keys -t idle x
done
wait_until at_rest
sleep 0.5  # the last pause of the marquee, then the key read

# Processor nanoseconds of all threads, write calls, and voluntary context switches.
cpu_ns() { cat /proc/"$PID"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
writes() { awk '/^syscw/ { print $2 }' /proc/"$PID"/io; }
wakes() {
  cat /proc/"$PID"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'
}

C0=$(cpu_ns) W0=$(writes) S0=$(wakes) T0=$(date +%s%N)
sleep "$SECONDS_"
C1=$(cpu_ns) W1=$(writes) S1=$(wakes) T1=$(date +%s%N)

WALL_NS=$((T1 - T0))
awk -v c=$((C1 - C0)) -v w=$((W1 - W0)) -v s=$((S1 - S0)) -v t="$WALL_NS" 'BEGIN {
  printf "idle on the result screen, %.1f s of wall time:\n", t / 1e9
  printf "  processor time: %.1f microseconds per second (%.4f%% of one core)\n",
    c / (t / 1e9) / 1e3, 100 * c / t
  printf "  write calls: %d\n  thread wake-ups: %d\n", w, s
}'
T send-keys -t idle x
