# SPDX-License-Identifier: MIT
# What the whole-run scripts share: a case's failures and checks, the waits, and the report of
# a case. Sourced; the script defines T (its tmux server), DIR and CASE.

# A cross-build's programs start through its emulator (HEXORA_TEST_EMULATOR, words apart by
# spaces; none in a native build): "${EMULATOR[@]}" "$HEXORA".
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"
# shellcheck disable=SC2034  # for the scripts that source this one
EMULATOR_PREFIX=${HEXORA_TEST_EMULATOR:+$HEXORA_TEST_EMULATOR }  # the same, in a command line

FAILED=0
fail() {
  echo "  FAIL: $*"
  FAILED=1
}
expect() {  # WHAT GOT WANT
  [ "$2" == "$3" ] || fail "$1: got '$2', want '$3'"
}

# Waits until the command succeeds, for at most 60 s: a loaded machine may take its time
# to start an X client or a terminal, and a wait that succeeds ends at once.
until_() {
  local TRIES=1200
  until "$@"; do
    ((--TRIES)) || return 1
    sleep 0.05
  done
}
exists() { [ -e "$DIR/$1" ]; }
wait_for() {  # WHAT CONDITION...
  local WHAT=$1
  shift
  until_ "$@" || fail "never saw $WHAT"
}

# Ends every process whose working directory is inside DIR: what the cases started there (a
# terminal's shell, script, the program), however a case ended, and even where the terminal
# that ran them is gone.
stop_what_runs_in() {  # DIR
  local P C
  for P in /proc/[0-9]*; do
    C=$(readlink "$P/cwd" 2>/dev/null) || continue
    [[ "$C" == "$1"/* ]] && kill -KILL "${P#/proc/}" 2>/dev/null
  done
}

# How case NAME ended, with its pane's screen when it failed; its pane goes.
report_case() {  # NAME
  if [ "$FAILED" -ne 0 ]; then
    echo "not ok - $1"
    T capture-pane -p -t "$CASE" 2>/dev/null | sed 's/^/  | /'
  else
    echo "ok - $1"
  fi
  T kill-session -t "$CASE" 2>/dev/null
}

# The casting, key by key. Each line of the casting throws away the keys that came before it,
# and a busy terminal may hold keys back and hand them over together, so a key sent at a guessed
# pace may be lost. Here each key is sent once the program is polling for it, and the next once
# the program has read this one. The program is the process of HEXORA's name whose working
# directory is DIR or inside it; under an emulator, the emulator's process that runs a program
# of that name, whose threads are the program's (beside one of the emulator's own, asleep) and
# whose reads and processor time are the program's.
PROGRAM_PID=
program_found() {
  local P C NAME=${EMULATOR[0]:-$HEXORA} RUNS
  for P in $(pgrep -x "$(basename "$NAME" | cut -c1-15)"); do
    C=$(readlink "/proc/$P/cwd" 2>/dev/null) || continue
    [[ "$C" == "$DIR" || "$C" == "$DIR"/* ]] || continue
    if [ ${#EMULATOR[@]} != 0 ]; then
      RUNS=$(tr '\0' '\n' <"/proc/$P/cmdline" 2>/dev/null | sed -n "$((${#EMULATOR[@]} + 1))p")
      [ "$(basename "$RUNS")" == "$(basename "$HEXORA")" ] || continue
    fi
    PROGRAM_PID=$P && return 0
  done
  return 1
}
# Bytes the program has read, all its threads together.
bytes_read() { awk '$1 == "rchar:" { print $2 }' "/proc/$PROGRAM_PID/io" 2>/dev/null; }
read_more_than() { local N; N=$(bytes_read) && [ -n "$N" ] && [ "$N" -gt "$1" ] || program_gone; }
# Nanoseconds of processor time the program's own thread has spent.
program_cpu() {
  local NS _
  read -r NS _ 2>/dev/null <"/proc/$PROGRAM_PID/task/$PROGRAM_PID/schedstat" && echo "$NS"
}
# A program that has ended reads no more keys: what the case checks next tells what it did.
program_gone() { [ ! -e "/proc/$PROGRAM_PID/task" ]; }
# Every thread but the program's own is asleep: the keyboard's has handed on what it read.
others_asleep() {
  local TASK STAT
  for TASK in /proc/"$PROGRAM_PID"/task/*; do
    [ "${TASK##*/}" = "$PROGRAM_PID" ] && continue
    read -r STAT <"$TASK/stat" 2>/dev/null || continue
    STAT=${STAT##*) }
    [ "${STAT%% *}" = R ] && return 1
  done
  return 0
}
# The program's thread has spent 20 ms of processor time since SINCE (a mark taken once it
# showed its prompt, or had read a key): the only place it spends that much is the poll.
polling_since() { local NS; NS=$(program_cpu) && [ $((NS - ${1:-0})) -ge 20000000 ] || program_gone; }

casting_keys() {  # N COMMAND...   N keys, each sent by COMMAND, each one line of the casting
  local N=$1 I BYTES SINCE
  shift
  wait_for "the program in $DIR" program_found || return 1
  SINCE=$(program_cpu)
  for ((I = 1; I <= N; I++)); do
    wait_for "the program polling for key $I" polling_since "$SINCE" || return 1
    BYTES=$(bytes_read)
    "$@"
    wait_for "key $I read" read_more_than "$BYTES" || return 1
    ((I < N)) || break
    wait_for "the keyboard at rest after key $I" others_asleep
    SINCE=$(program_cpu)
  done
}
