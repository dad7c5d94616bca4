#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command as on a small machine shared with other work: confined to two cores (so nproc
# says 2), each also running a busy loop at the command's own priority. A test that passes here
# and on an idle machine alike depends on events, not on the machine's speed.
#   tests/busy_cores.sh COMMAND...           e.g. tests/busy_cores.sh make test
#   CORES=4,5 LOOPS=0 tests/busy_cores.sh ... other cores; no busy loops (two idle cores)
# The cores are the first two this shell may run on, unless CORES names others.
set -u
[ $# -gt 0 ] || { echo "usage: $0 COMMAND..." >&2; exit 2; }

if [ -z "${CORES:-}" ]; then
  # The first two cores of this shell's affinity list (taskset prints e.g. "0-3,8").
  CORES=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }' | head -2 | paste -sd,)
fi
LOOPS=${LOOPS:-1}

BUSY=()
stop_loops() { [ ${#BUSY[@]} -eq 0 ] || kill "${BUSY[@]}" 2>/dev/null; }
trap stop_loops EXIT
trap 'exit 130' INT TERM

if [ "$LOOPS" != 0 ]; then
  for core in ${CORES//,/ }; do
    taskset -c "$core" bash -c 'while :; do :; done' &
    BUSY+=($!)
  done
fi
echo "busy_cores: on cores $CORES$([ "$LOOPS" != 0 ] && echo ", each with a busy loop")" >&2
taskset -c "$CORES" "$@"
