#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end runs of hexora-window.
#   window_test.sh no-display EXE      without a display: the keys come from standard input,
#                                      mode 6 is not taken, the fallback lines and status 2;
#                                      on a terminal (tmux), Ctrl-S a key and a crash restored
#   window_test.sh xvfb EXE PROBE      in a window under Xvfb: keys sent with xdotool, the
#                                      screen read back by PROBE (screen_probe) and compared
#                                      with the font's glyphs cell by cell; one run, then five
#                                      at once
# Each run happens in a fresh directory with a small data file that has all 64 records.
set -uo pipefail
export LC_ALL=C.UTF-8

MODE=$1
EXE=$(realpath "$2")
PROBE=${3:+$(realpath "$3")}
# A cross-build's programs start through its emulator (HEXORA_TEST_EMULATOR, words apart by
# spaces; none in a native build).
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The X server picks a free display itself and names it (-displayfd), so runs beside other
# tests' servers never race for a number; it goes with this script, however it ends.
if [ "$MODE" = xvfb ]; then
  command -v Xvfb >/dev/null && command -v xdotool >/dev/null ||
    { echo "Xvfb or xdotool is missing: skipped"; exit 77; }
  XDIR=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$XDIR/display" </dev/null >/dev/null 2>&1 &
  XVFB=$!
  trap 'kill "$XVFB" 2>/dev/null; rm -rf "$XDIR"' EXIT
  for _ in $(seq 1200); do [ -s "$XDIR/display" ] && break; sleep 0.05; done
  [ -s "$XDIR/display" ] || fail "Xvfb did not start in 60 s"
  DISPLAY=:$(head -1 "$XDIR/display") bash "$0" xvfb-inside "$EXE" "$PROBE"
  exit
fi

DIR=$(mktemp -d)
# Whatever way the script ends, a failure too: nothing it started is left running (the silent
# display's listener, an X server, a program, the terminal rows' tmux server).
tw() { tmux -L "hexora-window-$$" -f /dev/null "$@"; }
cleanup() {
  local JOBS
  JOBS=$(jobs -p)
  [ -z "$JOBS" ] || kill -KILL $JOBS 2>/dev/null
  command -v tmux >/dev/null && tw kill-server 2>/dev/null
  rm -rf "$DIR"
}
trap cleanup EXIT

# A record: 40h + its number, 40h + its line count (2), LF, then the lines.
for N in $(seq 1 64); do
  printf "\\$(printf %03o $((64 + N)))"
  printf 'B\nHexagram %d\nThe second line of %d.\n' "$N" "$N"
done >"$DIR/hexora.dat"

PROMPT="Please press for six times any key..."

# The line file beside it, for --moving.
# shellcheck source=line_file.sh
source "$(dirname "${BASH_SOURCE[0]}")/line_file.sh"
write_lines "$DIR/hexora.lin"

no_display() {
  # Keys keep coming from the pipe until the program ends: one that comes before a cast
  # begins is discarded, as on the PC, and the next one counts.
  # A display that takes the connection and never answers: the run goes on without it.
  # shellcheck disable=SC2016
  perl -MIO::Socket::INET -e '
    my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 8) or die;
    open(my $f, ">", $ARGV[0]) or die;
    print $f $s->sockport - 6000;
    close $f;
    my @held;
    push @held, $s->accept while 1;
  ' "$DIR/silent.tmp" </dev/null >/dev/null 2>&1 &
  local SILENT_PID=$! I
  for I in $(seq 100); do [ -s "$DIR/silent.tmp" ] && break; sleep 0.05; done
  local SILENT_DISPLAY=127.0.0.1:$(cat "$DIR/silent.tmp")
  local CASE DISPLAY_VALUE STATUS WHY
  for CASE in "no DISPLAY" "a display that cannot be opened" "a display that never answers"; do
    case $CASE in
    "no DISPLAY") DISPLAY_VALUE= WHY="no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)" ;;
    "a display that cannot be opened") DISPLAY_VALUE=:9999 WHY="cannot open the display: " ;;
    *) DISPLAY_VALUE=$SILENT_DISPLAY WHY="no answer from the display $SILENT_DISPLAY in 5 s" ;;
    esac
    (
      cd "$DIR" || exit 99
      for _ in $(seq 400); do printf x || exit 0; sleep 0.05; done |
        env -u DISPLAY -u WAYLAND_DISPLAY ${DISPLAY_VALUE:+DISPLAY=$DISPLAY_VALUE} "${EMULATOR[@]}" "$EXE" \
          >"$DIR/out" 2>"$DIR/err"
      exit "${PIPESTATUS[1]}"
    )
    STATUS=$?
    [ "$STATUS" = 2 ] || fail "$CASE: status $STATUS, not 2; stderr: $(cat "$DIR/err")"
    [ "$(sed -n 1p "$DIR/out")" = "$PROMPT" ] || fail "$CASE: no prompt: $(cat "$DIR/out")"
    [ "$(sed -n 2p "$DIR/out")" = "Sorry, but I can't initialize graphics mode." ] ||
      fail "$CASE: no fallback: $(cat "$DIR/out")"
    sed -n 3p "$DIR/out" | grep -Eqx 'Remember, please, result : ([1-9]|[1-5][0-9]|6[0-4])' ||
      fail "$CASE: no result line: $(cat "$DIR/out")"
    [ "$(wc -l <"$DIR/out")" = 3 ] || fail "$CASE: more than three lines: $(cat "$DIR/out")"
    [ "$(wc -l <"$DIR/err")" = 1 ] && grep -qF "hexora: $WHY" "$DIR/err" &&
      grep -q "; the result is printed instead$" "$DIR/err" || fail "$CASE: the reason: $(cat "$DIR/err")"
  done
  kill "$SILENT_PID"

  # Standard input that has ended is the end of the keyboard.
  (cd "$DIR" && env -u DISPLAY -u WAYLAND_DISPLAY "${EMULATOR[@]}" "$EXE" </dev/null >"$DIR/out" 2>"$DIR/err")
  STATUS=$?
  [ "$STATUS" = 4 ] || fail "ended input: status $STATUS, not 4"
  grep -qx "hexora: keyboard input ended" "$DIR/err" || fail "ended input: stderr: $(cat "$DIR/err")"
  echo "no display: fallback lines, status 2; ended input, status 4"
}

# Without a display, on a terminal (a tmux pane): the keyboard is raw with flow control off,
# so Ctrl-S is a key like any other, a crash still gives the terminal back as it was, and a
# long paste that casts and goes on past the end leaves nothing for the shell.
on_a_terminal() {
  command -v tmux >/dev/null || { echo "tmux is missing: the terminal rows skipped"; return; }
  local ROW STATUS
  for ROW in ctrl_s segv paste; do
    rm -f "$DIR"/{err,pid,status,stty.*,typeahead}
    # The program runs in the background of the pane's shell, its pid written down; the
    # explicit <&0 keeps the pane's terminal as its standard input.
    tw new-session -d -s w -x 80 -y 25 "cd '$DIR'; stty -g >stty.before
      env -u DISPLAY -u WAYLAND_DISPLAY ${HEXORA_TEST_EMULATOR:+$HEXORA_TEST_EMULATOR }'$EXE' <&0 2>err & echo \$! >pid; wait \$!
      S=\$?; stty -g >stty.after; stty -icanon min 0 time 10; cat >typeahead
      stty \$(cat stty.before); echo \$S >status; sleep 100"
    for _ in $(seq 600); do tw capture-pane -p -t w | grep -qF "$PROMPT" && break; sleep 0.05; done
    tw capture-pane -p -t w | grep -qF "$PROMPT" || fail "on a terminal, $ROW: no prompt: $(cat "$DIR/err")"
    sleep 0.3
    if [ "$ROW" = ctrl_s ]; then
      for _ in 1 2 3 4 5 6; do tw send-keys -t w C-s; sleep 0.3; done
    elif [ "$ROW" = paste ]; then
      # Five lines typed, then 200 KB in pieces of 4 KB 10 ms apart, as a terminal emulator
      # writes a paste: its first key casts the sixth line, and most of it comes after the
      # end. One process writes the pieces into the pane, so the pace is the test's.
      for _ in 1 2 3 4 5; do tw send-keys -t w x; sleep 0.3; done
      yes "$(yes "echo typed-ahead;" | head -c 4096 | tr -d '\n')" | head -c 204800 >"$DIR/paste"
      tw pipe-pane -I -t w "exec perl -e '\$| = 1;
        while (read(STDIN, my \$piece, 4096)) { print \$piece; select(undef, undef, undef, 0.01) }' <'$DIR/paste'"
      # The pipe is closed once tmux has read all of it.
      for _ in $(seq 600); do [ "$(tw display -p -t w '#{pane_pipe}')" = 0 ] && break; sleep 0.05; done
    else
      tw send-keys -t w x
      sleep 0.3
      kill -s SEGV "$(cat "$DIR/pid")"
    fi
    for _ in $(seq 600); do [ -s "$DIR/status" ] && break; sleep 0.05; done
    STATUS=$(cat "$DIR/status" 2>/dev/null)
    tw capture-pane -p -t w >"$DIR/out"
    tw kill-server 2>/dev/null
    if [ "$ROW" = ctrl_s ] || [ "$ROW" = paste ]; then
      [ "$STATUS" = 2 ] || fail "on a terminal, $ROW: status '$STATUS', not 2: $(cat "$DIR/err")"
      grep -q "Remember, please, result : " "$DIR/out" || fail "$ROW: no result: $(cat "$DIR/out")"
    else
      [ "$STATUS" = 139 ] || fail "on a terminal, SIGSEGV: status '$STATUS', not 139"
    fi
    cmp -s "$DIR/stty.before" "$DIR/stty.after" ||
      fail "on a terminal, $ROW: stty $(cat "$DIR/stty.after"), not $(cat "$DIR/stty.before")"
    [ ! -s "$DIR/typeahead" ] || fail "on a terminal, $ROW: $(wc -c <"$DIR/typeahead") bytes for the shell"
  done
  echo "on a terminal: six Ctrl-S cast, status 2; SIGSEGV gives 139 and the terminal back;"
  echo "a paste past the end stays with the program"
}

# The rows of the banner and the marquee's title at its stop in the middle.
TOP="╔═════════════════════════════════════════════════════╤════════════════════════╗"
BOTTOM="╚═════════════════════════════════════════════════════╧════════════════════════╝"
TITLE="                                ■ КНИГА ПЕРЕМЕН ■"

# A display that is lost during the run, its server gone: the run ends with the end of its
# keyboard, status 4, in its own words.
lost_display() {
  local XPID NUMBER I
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$DIR/display.tmp" </dev/null >/dev/null 2>&1 &
  XPID=$!
  for I in $(seq 100); do [ -s "$DIR/display.tmp" ] && break; sleep 0.1; done
  NUMBER=$(head -1 "$DIR/display.tmp")
  [ -n "$NUMBER" ] || fail "lost display: Xvfb did not start"
  (cd "$DIR" && DISPLAY=:$NUMBER exec "${EMULATOR[@]}" "$EXE" </dev/null >"$DIR/out" 2>"$DIR/err") &
  PID=$!
  DISPLAY=:$NUMBER timeout 30 xdotool search --sync --pid "$PID" --name '^Hexora$' >/dev/null ||
    fail "lost display: no window; stderr: $(cat "$DIR/err")"
  kill "$XPID"
  finish "lost display"
  [ "$STATUS" = 4 ] || fail "lost display: status $STATUS, not 4; stderr: $(cat "$DIR/err")"
  [ "$(cat "$DIR/err")" = "hexora: the connection to the display :$NUMBER was lost" ] ||
    fail "lost display: stderr: $(cat "$DIR/err")"
  echo "a display lost during the run: status 4, said"
}

# Starts a run in DIR with standard input closed (a window's keys do not need it), with the
# arguments given; sets PID and WIN.
start() {
  (cd "$DIR" && exec "${EMULATOR[@]}" "$EXE" "$@" </dev/null >"$DIR/out" 2>"$DIR/err") &
  PID=$!
  # A search dies on an X error when a window it looks at is destroyed meanwhile (the last
  # run's, on its way out): search again.
  local TRY
  WIN=
  for TRY in 1 2 3 4 5; do
    WIN=$(timeout 30 xdotool search --sync --all --pid "$PID" --name '^Hexora$' 2>/dev/null | head -1)
    [ -n "$WIN" ] && break
  done
  [ -n "$WIN" ] || fail "no window; stderr: $(cat "$DIR/err")"
  # At the screen's corner, so every size tried stays on the screen; the pointer in the
  # window gives it the keyboard, as there is no window manager.
  xdotool windowmove "$WIN" 0 0
  xdotool mousemove --window "$WIN" 200 200
}

screen() { "${EMULATOR[@]}" "$PROBE" text "$WIN"; }
row() { screen | sed -n "$1p" | sed 's/ *$//'; }

# Waits until the row shows the text (trailing blanks aside).
wait_row() {
  local I
  for I in $(seq 300); do
    [ "$(row "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  echo "the screen:" >&2
  screen >&2
  fail "${3:-}: row $1 never showed '$2'"
}

# Waits for the run's end; sets STATUS.
finish() {
  local I
  for I in $(seq 300); do
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$PID" 2>/dev/null; then
    echo "the screen:" >&2
    screen >&2
    kill -KILL "$PID"
    fail "${1:-}: the run did not end; stderr: $(cat "$DIR/err")"
  fi
  wait "$PID"
  STATUS=$?
}

cast() {
  wait_row 1 "$PROMPT" "$1"
  xdotool key --delay 150 a b c d e f
  wait_row 23 "$TOP" "$1"
}

# A whole consultation: modifiers give no keystroke; the screen in mode 6 shows the font's
# glyphs in the frame at every window size; one more key closes it.
consultation() {
  local WHAT="consultation" R
  start
  wait_row 1 "$PROMPT" "$WHAT"
  xdotool key --delay 150 shift ctrl alt super Caps_Lock Caps_Lock Num_Lock Num_Lock a b c d e
  sleep 1
  [ "$(row 1)" = "$PROMPT" ] || fail "$WHAT: fewer than six keys left the prompt"
  xdotool key f
  wait_row 23 "$TOP" "$WHAT"
  wait_row 21 "$TITLE" "$WHAT: the title's stop"
  R=$(row 1)
  [[ "$R" =~ ^Hexagram\ ([0-9]+)$ ]] || fail "$WHAT: row 1 is '$R'"
  [ "$(row 2)" = "The second line of ${BASH_REMATCH[1]}." ] || fail "$WHAT: row 2 is '$(row 2)'"
  for SIZE in "1200 700" "700 900" "960 720"; do
    xdotool windowsize --sync "$WIN" $SIZE
    wait_row 23 "$TOP" "$WHAT at $SIZE"
    [ "$(row 25)" = "$BOTTOM" ] || fail "$WHAT at $SIZE: row 25 is '$(row 25)'"
    [ "$(row 21)" = "$TITLE" ] || fail "$WHAT at $SIZE: row 21 is '$(row 21)'"
    R=$(row 24)
    [ "${R:0:1}${R:54:1}${R:79:1}" = "║│║" ] || fail "$WHAT at $SIZE: row 24 is '$R'"
  done
  xdotool key Return
  finish "$WHAT"
  [ "$STATUS" = 0 ] || fail "$WHAT: status $STATUS"
  [ "$(cat "$DIR/out")" = "$PROMPT" ] || fail "$WHAT: standard output: $(cat "$DIR/out")"
  echo "consultation: glyphs at rows 1, 2, 21, 23-25 in three window sizes, status 0"
}

# The whole reading with --moving: the first screen, then on its key the moving lines, then
# the relating hexagram's record, which the title ends; or the book's words for none moving.
moving() {
  local WHAT="moving lines" R FIRST RELATING
  start --moving
  cast "$WHAT"
  R=$(row 1)
  [[ "$R" =~ ^Hexagram\ ([0-9]+)$ ]] || fail "$WHAT: row 1 is '$R'"
  FIRST=${BASH_REMATCH[1]}
  sleep 0.5
  [ "$(row 21)" = "" ] || fail "$WHAT: a title on the first screen: '$(row 21)'"
  xdotool key a
  wait_row 1 "Moving:" "$WHAT"
  R=$(row 3)
  if [ "${R:13}" = "None moves." ]; then
    [ "$(row 18)" = "" ] || fail "$WHAT: row 18 is '$(row 18)' with none moving"
  else
    [[ "${R:13}" =~ ^Line\ [1-6]\ of\ $FIRST$ ]] || fail "$WHAT: row 3 is '$R'"
    # The number, as the fixture's records do not begin with it, then the record's first row.
    [[ "$(row 18)" =~ ^To:\ ([0-9]+)\.\ Hexagram\ ([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] ||
      fail "$WHAT: row 18 is '$(row 18)'"
    RELATING=${BASH_REMATCH[1]}
    xdotool key a
    wait_row 1 "Hexagram $RELATING" "$WHAT: the relating hexagram"
    [ "$(row 2)" = "The second line of $RELATING." ] || fail "$WHAT: row 2 is '$(row 2)'"
  fi
  wait_row 21 "$TITLE" "$WHAT: the title's stop"
  xdotool key Return
  finish "$WHAT"
  [ "$STATUS" = 0 ] || fail "$WHAT: status $STATUS"
  echo "moving lines: the first screen, the moving lines, the relating record, status 0"
}

# One key held down: its repeats cast all six lines and close the screen.
held_key() {
  start
  wait_row 1 "$PROMPT" "held key"
  xdotool keydown x
  finish "held key"
  xdotool keyup x
  [ "$STATUS" = 0 ] || fail "held key: status $STATUS"
  echo "held key: its repeats are keystrokes, status 0"
}

# Every way to end a run early ends it as the signal does, with status 128 + n: Ctrl-C and
# closing the window as SIGINT; the signals as the core's signal thread takes them, however
# SDL's threads stand.
endings() {
  local CASE WHEN HOW WANT
  while read -r WHEN HOW WANT; do
    CASE="$HOW at the $WHEN"
    start
    case $WHEN in
    prompt) wait_row 1 "$PROMPT" "$CASE" ;;
    screen) cast "$CASE" ;;
    # The title at its stop: the program sleeps in its last key read, and so does the window.
    rest) cast "$CASE" && wait_row 21 "$TITLE" "$CASE" && sleep 0.5 ;;
    esac
    case $HOW in
    ctrl+c) xdotool key ctrl+c ;;
    close) "${EMULATOR[@]}" "$PROBE" close "$WIN" ;;
    SIG*) kill -s "${HOW#SIG}" "$PID" ;;
    esac
    finish "$CASE"
    [ "$STATUS" = "$WANT" ] || fail "$CASE: status $STATUS, not $WANT; stderr: $(cat "$DIR/err")"
    # The run's own way out: its console output flushed, nothing said.
    [ "$(sed -n 1p "$DIR/out")" = "$PROMPT" ] || fail "$CASE: standard output: $(cat "$DIR/out")"
    [ ! -s "$DIR/err" ] || fail "$CASE: stderr: $(cat "$DIR/err")"
    echo "$CASE: status $STATUS"
  done <<'EOF'
prompt ctrl+c 130
screen ctrl+c 130
prompt close 130
screen close 130
prompt SIGTERM 143
screen SIGTERM 143
prompt SIGINT 130
screen SIGINT 130
prompt SIGHUP 129
screen SIGHUP 129
rest ctrl+c 130
rest close 130
rest SIGTERM 143
EOF
}

# Five runs at once, each in a window of its own side by side: each casts on its own keys,
# shows its screen and waits on it, and each ends on its own closing key with status 0 and
# nothing on standard error.
five_at_once() {
  local I PIDS=() WINS=()
  for I in 0 1 2 3 4; do
    mkdir -p "$DIR/run$I"
    cp "$DIR/hexora.dat" "$DIR/run$I/"
    (cd "$DIR/run$I" && exec "${EMULATOR[@]}" "$EXE" </dev/null >out 2>err) &
    PIDS[I]=$!
  done
  for I in 0 1 2 3 4; do
    WINS[I]=$(timeout 30 xdotool search --sync --all --pid "${PIDS[I]}" --name '^Hexora$' | head -1)
    [ -n "${WINS[I]}" ] || fail "five at once: no window $I; stderr: $(cat "$DIR/run$I/err")"
    xdotool windowsize --sync "${WINS[I]}" 640 480
    xdotool windowmove "${WINS[I]}" $((I % 3 * 640)) $((I / 3 * 480))
  done
  for I in 0 1 2 3 4; do
    WIN=${WINS[I]}
    xdotool mousemove --window "$WIN" 100 100
    xdotool windowfocus --sync "$WIN"  # each window took the focus when it opened
    wait_row 1 "$PROMPT" "five at once, window $I"
    xdotool key --delay 150 a b c d e f
    wait_row 23 "$TOP" "five at once, window $I"
  done
  for I in 0 1 2 3 4; do
    WIN=${WINS[I]}
    wait_row 21 "$TITLE" "five at once, window $I: the title's stop"
    [ "$(row 25)" = "$BOTTOM" ] || fail "five at once, window $I: row 25 is '$(row 25)'"
  done
  for I in 0 1 2 3 4; do
    WIN=${WINS[I]} PID=${PIDS[I]}
    xdotool mousemove --window "$WIN" 100 100
    xdotool windowfocus --sync "$WIN"  # each window took the focus when it opened
    xdotool key Return
    finish "five at once, window $I"
    [ "$STATUS" = 0 ] || fail "five at once, window $I: status $STATUS; stderr: $(cat "$DIR/run$I/err")"
    [ ! -s "$DIR/run$I/err" ] || fail "five at once, window $I: stderr: $(cat "$DIR/run$I/err")"
  done
  echo "five at once: each cast, showed its screen and ended on its own key, status 0"
}

case $MODE in
no-display)
  no_display
  on_a_terminal
  ;;
xvfb-inside)
  consultation
  moving
  held_key
  endings
  five_at_once
  lost_display
  ;;
*) fail "usage: window_test.sh no-display EXE | xvfb EXE PROBE" ;;
esac
