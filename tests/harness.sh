# What the whole-run scripts share: a case's failures and checks, the waits, and the report of
# a case. Sourced; the script defines T (its tmux server), DIR and CASE.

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
