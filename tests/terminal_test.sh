#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole runs of hexora in a real terminal: each case starts it in a detached tmux pane, types
# into the pane, reads the screen back from it, and checks the exit status and that the
# terminal is left as it was (stty -g, the alternate screen left, the cursor shown).
# Usage: terminal_test.sh HEXORA [CASE...]   (no CASE: every case)
set -u
export LC_ALL=C.UTF-8  # the screen is read back as UTF-8 characters
unset TMUX

if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: skipped"
  exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hexora-terminal-XXXXXX")
SOCKET=hexora-test-$$
export TMUX_TMPDIR=$WORK  # the server's socket goes with the work folder
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'T kill-server 2>/dev/null; stop_what_runs_in "$WORK"; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT

# A copy of the program with no data directory beside it, so each case's data is its own;
# and `run`, which runs the program (through a cross-build's emulator) after writing its process
# id to the file "pid". A script, not a shell function: bash does not give the terminal to a
# function's job with redirections.
mkdir -p "$WORK/bin"
cp "$1" "$WORK/bin/hexora" || exit 1
HEXORA=$WORK/bin/hexora
printf '#!/bin/sh\necho $$ > pid\nexec %s"$@"\n' "${HEXORA_TEST_EMULATOR:+$HEXORA_TEST_EMULATOR }" >"$WORK/bin/run"
chmod +x "$WORK/bin/run"
shift

# A data file with a record for every hexagram: its number, then a line of control bytes,
# which the screen must show as the font's characters.
DATA=$WORK/hexora.dat
for N in $(seq 1 64); do
  printf "\\$(printf %03o $((64 + N)))B\nHexagram %d\nCtl \033[31mX\007\233\015 end\n" "$N"
done >"$DATA"
CONTROL_ROW="Ctl ←[31mX•Ы end"
PROMPT="Please press for six times any key..."
BANNER_TITLE="║ HEXORA - the Book of Changes, cast by your own hand │ Free software, 2026    ║"
MARQUEE="■ КНИГА ПЕРЕМЕН ■"

# shellcheck source=harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# Starts a case in a pane of COLS x ROWS. The case's command runs in DIR, the case's own
# directory, from a shell with job control, and runs the program with `run`. The shell
# records the terminal's modes before and after, and the status.
start() {  # NAME COLS ROWS COMMAND [DATA]
  CASE=$1
  DIR=$WORK/$1
  mkdir -p "$DIR"
  [ "${5:-data}" == data ] && cp "$DATA" "$DIR/hexora.dat"
  cat >"$DIR/run.sh" <<EOF
set -m
trap : INT  # a job ended by Ctrl-C ends only the job
ulimit -c 0
cd "$DIR"
HEXORA="$HEXORA"
PATH="$WORK/bin:\$PATH"
stty -g > stty.before
$4
S=\$?
stty -g > stty.after
# The status last, whole (a rename): once it is there, so is all the rest.
echo \$S > status.tmp && mv status.tmp status
exec sleep 1000
EOF
  T new-session -d -s "$CASE" -x "$2" -y "$3" "bash $DIR/run.sh"
}

row() { T capture-pane -p -t "$CASE" | sed -n "${1}p"; }
cells() {  # ROW COL LEN
  local LINE
  LINE=$(row "$1")
  printf '%s' "${LINE:$(($2 - 1)):$3}"
}
pane() { T display -p -t "$CASE" "$1"; }

row_is() { [ "$(row "$1")" == "$2" ]; }
row_begins() { [[ "$(row "$1")" == "$2"* ]]; }
cells_are() { [ "$(cells "$1" "$2" ${#3})" == "$3" ]; }

# The program has put the pane's terminal in its keyboard mode: the last thing it does before
# it casts, which shows even when its prompt goes elsewhere than the pane.
in_keyboard_mode() {
  local NOW
  NOW=$(stty -F "$(pane '#{pane_tty}')" -g 2>/dev/null) && [ -n "$NOW" ] &&
    [ "$NOW" != "$(cat "$DIR/stty.before")" ]
}

# N keys, each one a line of the casting.
type_keys() { casting_keys "$1" T send-keys -t "$CASE" x; }

# The prompt, then six keys, each one for one line of the casting.
cast() {
  wait_for "the prompt" row_is 1 "$PROMPT"
  type_keys 6
}

# The screen is drawn row by row, banner first and row 2 last: once row 2 is there, so is all.
shows_screen() {
  wait_for "the interpretation" row_is 2 "$CONTROL_ROW"
  expect "the banner" "$(cells 23 1 2)$(cells 23 55 1)$(cells 23 80 1)" "╔═╤╗"
  expect "the banner's title row" "$(row 24)" "$BANNER_TITLE"
  [[ "$(row 1)" =~ ^Hexagram\ ([0-9]+)$ ]] && ((BASH_REMATCH[1] >= 1 && BASH_REMATCH[1] <= 64)) ||
    fail "row 1 is '$(row 1)', not an interpretation"
}

# The run has ended with STATUS, and the terminal is as it was before it.
ended() {  # STATUS
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" "$1"
  expect "terminal modes (stty -g)" "$(cat "$DIR/stty.after" 2>/dev/null)" \
    "$(cat "$DIR/stty.before")"
  expect "alternate screen" "$(pane '#{alternate_on}')" 0
  expect "cursor shown" "$(pane '#{cursor_flag}')" 1
}

case_consultation() {
  start consultation 80 25 'run "$HEXORA"'
  cast
  shows_screen
  expect "alternate screen while shown" "$(pane '#{alternate_on}')" 1
  expect "cursor while shown" "$(pane '#{cursor_flag}')" 0
  expect "the last row" "$(cells 25 1 2)$(cells 25 55 1)$(cells 25 80 1)" "╚═╧╝"
  wait_for "the title in the middle of row 21" row_is 21 "$(printf %32s)$MARQUEE"
  T send-keys -t "$CASE" x
  ended 0
  expect "the prompt stays on the normal screen" "$(row 1)" "$PROMPT"
}

# Only changed cells are sent: what the terminal receives in a whole run, with the 32 steps of
# the title, is less than a screen's worth for each step, or a row's worth (some 5 KB). The
# run is recorded by script(1) on its way to the pane.
case_only_changed_cells_are_sent() {
  start changed 80 25 "script -q -f -e -c \"run '\$HEXORA'\" typescript"
  cast
  shows_screen
  wait_for "the title in the middle of row 21" cells_are 21 33 "$MARQUEE"
  local SENT
  SENT=$(stat -c %s "$DIR/typescript")
  ((SENT < 3500)) || fail "$SENT bytes sent to the terminal for one consultation"
  T send-keys -t "$CASE" x
  ended 0
}

# An 80x24 terminal shows the top 24 rows; as it changes size, the screen follows, from the
# top left.
case_smaller_terminal_then_larger() {
  start small 80 24 'run "$HEXORA"'
  cast
  wait_for "row 24" row_is 24 "$BANNER_TITLE"
  expect "row 23" "$(cells 23 1 2)$(cells 23 80 1)" "╔═╗"
  expect "rows in the pane" "$(T capture-pane -p -t "$CASE" | wc -l)" 24
  T resize-window -t "$CASE" -x 70 -y 25
  wait_for "row 25 after a resize" row_begins 25 "╚═"
  expect "row 24, cut at column 70" "$(row 24)" "${BANNER_TITLE:0:70}"
  T resize-window -t "$CASE" -x 80 -y 25
  wait_for "row 24 whole after a resize" row_is 24 "$BANNER_TITLE"
  expect "the corner of row 23" "$(cells 23 80 1)" "╗"
  T send-keys -t "$CASE" x
  ended 0
}

# A terminal that would scroll on writing its bottom-right cell (auto margins and no newline
# glitch) gets that cell by an insert: with ich (ansi) or in insert mode (cygwin).
bottom_right_cell() {  # NAME TERM
  start "$1" 80 25 "TERM=$2 run \"\$HEXORA\""
  cast
  wait_for "the banner" row_begins 23 "╔═"
  wait_for "the bottom-right cell" cells_are 25 80 "╝"
  expect "row 25" "$(cells 25 1 2)$(cells 25 55 1)$(cells 25 78 3)" "╚═╧══╝"
  expect "row 24" "$(row 24)" "$BANNER_TITLE"
  T send-keys -t "$CASE" x
  ended 0
}
case_bottom_right_cell_by_insert_character() { bottom_right_cell corner_ich ansi; }
case_bottom_right_cell_in_insert_mode() { bottom_right_cell corner_smir cygwin; }

case_output_redirected() {
  start redirected 80 25 'run "$HEXORA" > out.txt'
  wait_for "the keyboard mode" in_keyboard_mode
  type_keys 6
  shows_screen
  T send-keys -t "$CASE" x
  ended 0
  expect "standard output" "$(cat "$DIR/out.txt")" "$PROMPT"
}

# With --moving, the line file beside the data file.
# shellcheck source=line_file.sh
source "$(dirname "${BASH_SOURCE[0]}")/line_file.sh"

# The whole reading: the first screen, the moving lines, the relating hexagram's screen, each
# on its key; or, with no line moving, the book's words for that on the last screen.
case_moving_lines() {
  start moving 80 25 'run "$HEXORA" --moving=yarrow'
  write_lines "$DIR/hexora.lin"
  cast
  shows_screen
  expect "no title on the first screen" "$(row 21)" ""
  T send-keys -t "$CASE" x
  wait_for "the moving lines' heading" row_is 1 "Moving:"
  local R
  for R in 3 4 5 6 7 8; do
    [[ "$(cells "$R" 1 10)" == "  ▄▄▄▄▄▄▄▄" || "$(cells "$R" 1 10)" == "  ▄▄▄  ▄▄▄" ]] ||
      fail "row $R of the figure: '$(cells "$R" 1 12)'"
  done
  if [ "$(cells 3 14 11)" == "None moves." ]; then
    ! [[ "$(cells 3 12 1)$(cells 4 12 1)$(cells 5 12 1)$(cells 6 12 1)$(cells 7 12 1)$(cells 8 12 1)" =~ [○x] ]] ||
      fail "a line marked where none moves"
  else
    row_begins 3 "$(cells 3 1 13)Line " || fail "row 3 is '$(row 3)', not a line's text"
    # The number, as the fixture's records do not begin with it, then the record's first row.
    [[ "$(row 18)" =~ ^To:\ ([0-9]+)\.\ Hexagram\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" == "${BASH_REMATCH[2]}" ] ||
      fail "row 18 is '$(row 18)'"
    local RELATING=${BASH_REMATCH[1]}
    [[ "$(cells 3 12 1)$(cells 4 12 1)$(cells 5 12 1)$(cells 6 12 1)$(cells 7 12 1)$(cells 8 12 1)" =~ [○x] ]] ||
      fail "no line marked"
    T send-keys -t "$CASE" x
    wait_for "the relating hexagram's record" row_is 1 "Hexagram $RELATING"
    expect "its control row" "$(row 2)" "$CONTROL_ROW"
    expect "row 18 cleared" "$(row 18)" ""
  fi
  wait_for "the title in the middle of row 21" row_is 21 "$(printf %32s)$MARQUEE"
  T send-keys -t "$CASE" x
  ended 0
}

case_moving_lines_in_a_dumb_terminal() {
  start dumb_moving 80 25 'TERM=dumb run "$HEXORA" --moving'
  cast
  T send-keys -t "$CASE" x
  ended 2
  [[ "$(row 3)" =~ ^Remember,\ please,\ result\ :\ [0-9]+$ ]] || fail "fallback line 2 is '$(row 3)'"
  [[ "$(row 4)" =~ ^Moving\ lines\ :\ (none|[1-6](\ [1-6])*,\ relating\ result\ :\ [0-9]+)$ ]] ||
    fail "fallback line 3 is '$(row 4)'"
}

case_dumb_terminal() {
  start dumb 80 25 'TERM=dumb run "$HEXORA"'
  cast
  T send-keys -t "$CASE" x  # one more key than needed does no harm
  ended 2
  expect "fallback line 1" "$(row 2)" "Sorry, but I can't initialize graphics mode."
  [[ "$(row 3)" =~ ^Remember,\ please,\ result\ :\ [0-9]+$ ]] ||
    fail "fallback line 2 is '$(row 3)'"
}

case_no_terminal() {
  CASE=none
  DIR=$WORK/none
  mkdir -p "$DIR"
  cp "$DATA" "$DIR/hexora.dat"
  (
    cd "$DIR" || exit
    # Keys a little apart, and more than six: the casting takes six, the rest meet the exit.
    for _ in $(seq 10); do
      sleep 0.1
      printf x
    done | setsid -w "${EMULATOR[@]}" "$HEXORA" >out.txt 2>err.txt
    echo $? >status
  )
  expect "exit status" "$(cat "$DIR/status")" 2
  expect "prompt and fallback lines" "$(sed -n 1,2p "$DIR/out.txt")" \
    "$PROMPT
Sorry, but I can't initialize graphics mode."
  [[ "$(sed -n 3p "$DIR/out.txt")" =~ ^Remember,\ please,\ result\ :\ [0-9]+$ ]] ||
    fail "fallback line 2 is '$(sed -n 3p "$DIR/out.txt")'"
  expect "the reason" "$(cat "$DIR/err.txt")" \
    "hexora: no terminal to show the screen on: /dev/tty: No such device or address; the result is printed instead"
}

case_data_missing() {
  start missing 80 25 'run "$HEXORA" 2> err.txt' nodata
  cast
  wait_for "the message on row 1" row_is 1 "Unable to open data file"
  T send-keys -t "$CASE" x
  ended 3
  grep -q "^hexora: cannot open hexora.dat" "$DIR/err.txt" ||
    fail "standard error: $(cat "$DIR/err.txt")"
}

# A signal during the marquee ends the run with the signal's status, the terminal restored.
signal_in_marquee() {  # NAME SIGNAL STATUS
  start "$1" 80 25 'run "$HEXORA"'
  cast
  wait_for "the banner" row_begins 23 "╔═"
  if [ "$2" == C-c ]; then
    T send-keys -t "$CASE" C-c
  else
    kill -s "$2" "$(cat "$DIR/pid")"
  fi
  ended "$3"
}
case_sigterm() { signal_in_marquee sigterm TERM 143; }
case_ctrl_c() { signal_in_marquee ctrl_c C-c 130; }
case_sighup() { signal_in_marquee sighup HUP 129; }
case_sigquit() { signal_in_marquee sigquit QUIT 131; }
case_crash_sigsegv() { signal_in_marquee sigsegv SEGV 139; }
case_crash_sigabrt() { signal_in_marquee sigabrt ABRT 134; }

# A signal in the casting, while the program spins in its poll loop and before the screen
# was ever asked for.
signal_in_casting() {  # NAME SIGNAL STATUS
  start "$1" 80 25 'run "$HEXORA"'
  wait_for "the prompt" row_is 1 "$PROMPT"
  type_keys 1
  if [ "$2" == C-c ]; then
    T send-keys -t "$CASE" C-c
  else
    kill -s "$2" "$(cat "$DIR/pid")"
  fi
  ended "$3"
}
case_ctrl_c_in_casting() { signal_in_casting casting_ctrl_c C-c 130; }
case_sigterm_in_casting() { signal_in_casting casting_sigterm TERM 143; }
case_sighup_in_casting() { signal_in_casting casting_sighup HUP 129; }

# Runs the program; when Ctrl-Z stops it, records the terminal's modes, waits for the file
# "go", then brings it back with fg.
SUSPENDABLE='
run "$HEXORA"
if [ $? == 148 ]; then
  stty -g > stty.stopped
  touch stopped
  while [ ! -e go ]; do sleep 0.05; done
  fg >/dev/null
fi'

# Ctrl-Z in the casting, before the screen was ever asked for; after fg, keys are keys again.
case_ctrl_z_in_casting_then_fg() {
  start casting_suspend 80 25 "$SUSPENDABLE"
  wait_for "the prompt" row_is 1 "$PROMPT"
  type_keys 1
  T send-keys -t "$CASE" C-z
  wait_for "the stop" exists stopped
  expect "terminal modes while stopped" "$(cat "$DIR/stty.stopped")" "$(cat "$DIR/stty.before")"
  touch "$DIR/go"
  wait_for "the keyboard mode after fg" in_keyboard_mode
  local BEFORE
  BEFORE=$(T capture-pane -p -t "$CASE")
  type_keys 1
  sleep 0.3
  expect "the screen after a key typed after fg (no echo)" "$(T capture-pane -p -t "$CASE")" "$BEFORE"
  type_keys 4
  shows_screen
  T send-keys -t "$CASE" x
  ended 0
}

# A signal ignored when the program starts stays ignored.
case_ignored_sigterm_stays_ignored() {
  start ignored 80 25 'trap "" TERM; run "$HEXORA"'
  cast
  wait_for "the banner" row_begins 23 "╔═"
  kill -s TERM "$(cat "$DIR/pid")"
  wait_for "the title in the middle of row 21" cells_are 21 33 "$MARQUEE"
  T send-keys -t "$CASE" x
  ended 0
}

case_ctrl_z_then_fg() {
  start suspend 80 25 "$SUSPENDABLE"
  cast
  wait_for "the banner" row_begins 23 "╔═"
  T send-keys -t "$CASE" C-z
  wait_for "the stop" exists stopped
  expect "terminal modes while stopped" "$(cat "$DIR/stty.stopped")" "$(cat "$DIR/stty.before")"
  expect "alternate screen while stopped" "$(pane '#{alternate_on}')" 0
  expect "cursor while stopped" "$(pane '#{cursor_flag}')" 1
  touch "$DIR/go"
  wait_for "the last cell back" cells_are 25 80 "╝"
  shows_screen
  expect "the last row" "$(cells 25 1 2)$(cells 25 55 1)" "╚═╧"
  wait_for "the title in the middle of row 21" cells_are 21 33 "$MARQUEE"
  T send-keys -t "$CASE" x
  ended 0
}

# Keys from a pipe that ends: in the casting (its poll loop) and in the last key read.
piped_keys_end() {  # NAME KEYS
  start "$1" 80 25 "for K in \$(seq $2); do sleep 0.15; printf x; done |
run \"\$HEXORA\" 2> err.txt"
  ended 4
  expect "standard error" "$(cat "$DIR/err.txt")" "hexora: keyboard input ended"
}
case_piped_keys_end_in_casting() { piped_keys_end piped3 3; }
case_piped_keys_end_at_last_key() { piped_keys_end piped6 6; }

# Runs the cases named, or every function named PREFIX*; the status says whether all passed.
run_cases() {  # PREFIX [CASE...]
  local PREFIX=$1 BAD=0 C
  shift
  local CASES=("$@")
  [ ${#CASES[@]} -gt 0 ] || mapfile -t CASES < <(declare -F | sed -n "s/^declare -f $PREFIX//p")
  for C in "${CASES[@]}"; do
    FAILED=0
    "$PREFIX$C"
    [ $FAILED -ne 0 ] && BAD=1
    report_case "$C"
  done
  return $BAD
}

# Sourced by another script of cases: the harness only, and that script runs its own cases.
[ "${BASH_SOURCE[0]}" == "$0" ] || return 0
run_cases case_ "$@"
