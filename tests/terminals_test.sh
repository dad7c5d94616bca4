#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole runs of hexora in real terminals of other kinds and locales: xterm on a virtual X
# server in the C locale, in KOI8-R, and drawing East Asian ambiguous characters two columns
# wide; GNU screen, which ignores the alternate screen, inside a tmux pane; and TERM=vt100 in a
# tmux pane. What the program sends is recorded by script(1) on its way to the terminal; the
# locales are made into the work folder with localedef. A case whose tools are missing is
# skipped, named (a failure when HEXORA_REQUIRE_TESTS is set); status 77 when every case was
# skipped.
# Usage: terminals_test.sh HEXORA [CASE...]   (no CASE: every case)
set -u
export LC_ALL=C.UTF-8  # the panes are read back as UTF-8; each case sets its own locale
unset TMUX

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hexora-terminals-XXXXXX")
SOCKET=hexora-terminals-$$
export TMUX_TMPDIR=$WORK
XPIDS=()
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  T kill-server 2>/dev/null
  # GNU screen runs on as its own server once its pane is gone.
  pkill -f -- "-c $WORK/screenrc" 2>/dev/null
  for P in "${XPIDS[@]}"; do kill "$P" 2>/dev/null; done
  stop_what_runs_in "$WORK"
  wait 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

HEXORA=$(realpath "$1")
shift
# The program finds its book beside itself, so each case's folder needs no data file.

# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
RAN=0
have() {
  for TOOL in "$@"; do command -v "$TOOL" >/dev/null || return 1; done
}


# The locales the cases run in, made once into the work folder.
export LOCPATH=$WORK/locales
locale_made() {  # NAME (language_TERRITORY.SET)
  [ -d "$LOCPATH/$1" ] && return 0
  have localedef || return 1
  mkdir -p "$LOCPATH"
  # Without the locale sources localedef fails, and may leave an empty folder behind.
  localedef -i "${1%%.*}" -f "${1#*.}" "$LOCPATH/$1" >/dev/null 2>&1 || { rm -rf "${LOCPATH:?}/$1"; return 1; }
  [ -d "$LOCPATH/$1" ]
}

# The bytes of the typescript FILE in hex, one byte a line.
bytes() { od -An -v -tx1 "$1" | tr -s ' ' '\n' | sed '/^$/d'; }
# How many bytes of FILE lie in 80h-9Fh, the C1 controls of an 8-bit terminal.
c1_count() { bytes "$1" | grep -c '^[89]'; }
# Whether FILE holds the bytes HEX... in a row.
holds() {
  local FILE=$1
  shift
  bytes "$FILE" | tr '\n' ' ' | grep -q " $* "
}

# The case's folder, with `run.sh`: the program (or COMMAND, which runs it) under script(1)
# from the case's folder, its status written when it ends.
prepare() {  # NAME [COMMAND]
  CASE=$1
  DIR=$WORK/$1
  mkdir -p "$DIR"
  cat >"$DIR/run.sh" <<EOF
cd "$DIR"
script -q -f -e -c "${2:-$EMULATOR_PREFIX$HEXORA}" typescript
echo \$? > status.tmp && mv status.tmp status  # whole once it is there
exec sleep 1000
EOF
}

# One virtual X server for the xterm cases; false when the tools are missing.
DISPLAY_NUMBER=
x_server() {
  [ -n "$DISPLAY_NUMBER" ] && return 0
  have Xvfb xterm xdotool script || return 1
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$WORK/display" >/dev/null 2>&1 &
  XPIDS+=($!)
  wait_for "the X server" test -s "$WORK/display"
  DISPLAY_NUMBER=$(head -1 "$WORK/display")
  export DISPLAY=:$DISPLAY_NUMBER
}

# An xterm of 80x25 with the case's environment and options, running run.sh. It takes keys
# sent to its window, so no focus is needed.
xterm_run() {  # ENV... -- OPTIONS...
  local ENVS=()
  while [ "$1" != -- ]; do
    ENVS+=("$1")
    shift
  done
  shift
  # On a loaded machine the X server may refuse a client its display ("Can't open display"):
  # such an xterm ends at once, before it runs anything, and is started again.
  local TRY
  for TRY in 1 2 3 4 5; do
    env "${ENVS[@]}" xterm -geometry 80x25+0+0 -xrm '*allowSendEvents: true' "$@" \
      -e bash "$DIR/run.sh" 2>"$DIR/xterm.err" &
    XPID=$!
    XPIDS+=($XPID)
    until_ window_or_end
    has_window && return 0
    kill -0 "$XPID" 2>/dev/null && break  # running, but no window in a minute
  done
  fail "never saw the xterm window, in $TRY tries"
  sed 's/^/  | /' "$DIR/xterm.err"
  return 1
}
xterm_window() { xdotool search --pid "$XPID" 2>/dev/null | tail -1; }
has_window() { [ -n "$(xterm_window)" ]; }
window_or_end() { has_window || ! kill -0 "$XPID" 2>/dev/null; }
x_key() { xdotool key --window "$(xterm_window)" x 2>/dev/null; }

# The six keys of the casting, each typed by the command given, once the prompt is in the
# typescript.
cast() {  # COMMAND...
  wait_for "the prompt" grep -qs "Please press" "$DIR/typescript"
  casting_keys 6 "$@"
}

# The consultation's screen stays after the title's 32 steps (4 s), until the closing key.
x_screen_stays_then_closes() {
  sleep 5
  exists status && fail "the screen closed by itself, status $(cat "$DIR/status")"
  x_key
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" 0
}

# An xterm started in the C locale reads bytes 80h-9Fh as controls: none is sent, and the
# screen waits for its closing key, the frame in the line-drawing set.
case_xterm_c_locale() {
  prepare xterm_c
  x_server || return 2
  xterm_run LC_ALL=C LANG= -- || return 1
  cast x_key
  wait_for "the title" grep -q "KH??A" "$DIR/typescript"
  x_screen_stays_then_closes
  expect "bytes from 80h to 9Fh sent" "$(c1_count "$DIR/typescript")" 0
  holds "$DIR/typescript" 1b 28 30 || fail "the line-drawing set was never used"
}

# An xterm in KOI8-R gets the lower half block, the small square and the vertical line as the
# bytes 8Ch, 94h and 81h of that set, and the title's letters in it.
case_xterm_koi8r() {
  prepare xterm_koi8r
  locale_made ru_RU.KOI8-R || return 2
  x_server || return 2
  have luit || return 2
  xterm_run LC_ALL=ru_RU.KOI8-R -- -en koi8-r || return 1
  cast x_key
  wait_for "the title" holds "$DIR/typescript" eb ee e9 e7 e1
  x_screen_stays_then_closes
  for B in 8c 94 81; do holds "$DIR/typescript" "$B" || fail "byte $B never sent"; done
}

# An xterm that draws ambiguous characters two columns wide (the line-drawing set too): once
# the widths are asked for, every character sent is ASCII, one column each; the same 150 ms
# away (the program behind a slow line), judged as a near one.
xterm_cjk_width() {  # NAME [COMMAND]
  prepare "$@"
  locale_made ja_JP.UTF-8 || return 2
  x_server || return 2
  xterm_run LC_ALL=ja_JP.UTF-8 -- -u8 -cjk_width || return 1
  cast x_key
  wait_for "the title" grep -q "KH??A" "$DIR/typescript"
  x_screen_stays_then_closes
  # What follows the last round of questions, ended by the device attributes request (ESC [ c).
  local AFTER
  AFTER=$(bytes "$DIR/typescript" | tr '\n' ' ' | sed 's/.* 1b 5b 63 //')
  [ -n "$AFTER" ] || fail "the widths were never asked for"
  tr ' ' '\n' <<<"$AFTER" | grep -q '^[89a-f]' && fail "a character beyond ASCII was sent"
}
case_xterm_cjk_width() { xterm_cjk_width xterm_cjk; }
case_xterm_cjk_width_far() {
  [ -x "${SLOW_LINE:-}" ] || return 2
  xterm_cjk_width xterm_cjk_far "$EMULATOR_PREFIX$SLOW_LINE -d 150 -j 20 -- $EMULATOR_PREFIX$HEXORA"
}

# An xterm that reads UTF-8, 150 ms away from a program in the C locale: found out, it gets
# the title in Cyrillic and the frame in box pieces.
case_xterm_utf8_c_locale_far() {
  [ -x "${SLOW_LINE:-}" ] || return 2
  prepare xterm_utf8_c_far "env LC_ALL=C LANG= $EMULATOR_PREFIX$SLOW_LINE -d 150 -j 20 -- $EMULATOR_PREFIX$HEXORA"
  x_server || return 2
  xterm_run LC_ALL=C.UTF-8 -- -u8 || return 1
  cast x_key
  wait_for "the title" holds "$DIR/typescript" d0 9a d0 9d d0 98 d0 93 d0 90
  holds "$DIR/typescript" e2 95 94 e2 95 90 || fail "the frame never came in box pieces"
  x_screen_stays_then_closes
}

# vim's terminal, in a tmux pane: the whole screen in its own characters, the bottom-right
# corner too, and nothing of it left when vim's terminal ends.
case_vim_terminal_in_tmux() {
  prepare vim
  have tmux vim || return 2
  vim --version | grep -q '+terminal' || return 2
  T new-session -d -s vim -x 80 -y 27 \
    "LC_ALL=C.UTF-8 vim -N -u NONE -i NONE -c 'terminal ++curwin bash $DIR/run.sh'"
  cast T send-keys -t vim x
  wait_for "the title at rest" \
    bash -c "tmux -L $SOCKET capture-pane -p -t vim | sed -n 21p | grep -qx ' \{32\}■ КНИГА ПЕРЕМЕН ■ *'"
  local PANE
  PANE=$(T capture-pane -p -t vim)
  expect "the frame's top corners" "$(sed -n 23p <<<"$PANE" | sed 's/^\(.\).*\(.\)$/\1\2/')" "╔╗"
  expect "the frame's bottom corners" "$(sed -n 25p <<<"$PANE" | sed 's/^\(.\).*\(.\)$/\1\2/')" "╚╝"
  T send-keys -t vim x
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" 0
}

# GNU screen with its default settings ignores the alternate screen: after the run, the pane
# shows nothing of the consultation.
case_screen_in_tmux() {
  prepare screen
  have tmux screen || return 2
  export SCREENDIR=$WORK/screens
  mkdir -p "$SCREENDIR" && chmod 700 "$SCREENDIR"
  : >"$WORK/screenrc"
  T new-session -d -s screen -x 80 -y 25 \
    "SCREENDIR=$SCREENDIR LC_ALL=C.UTF-8 screen -c $WORK/screenrc bash $DIR/run.sh"
  cast T send-keys -t screen x
  wait_for "the banner" bash -c "tmux -L $SOCKET capture-pane -p -t screen | grep -q '╔═'"
  T send-keys -t screen x
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" 0
  wait_for "the pane without graphics, once screen has drawn the end" \
    bash -c "! tmux -L $SOCKET capture-pane -p -t screen | grep -q '[═║╔╚│■]\|КНИГА'"
}

# TERM=vt100 in a locale whose set has no box pieces: the frame in the line-drawing set, and
# the cursor, which a VT100 cannot hide, waiting on row 22.
case_vt100_in_tmux() {
  prepare vt100
  have tmux || return 2
  locale_made en_US.ISO-8859-1 || return 2
  T new-session -d -s vt100 -x 80 -y 25 "LC_ALL=en_US.ISO-8859-1 TERM=vt100 bash $DIR/run.sh"
  cast T send-keys -t vt100 x
  local ROW23='lqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqwqqqqqqqqqqqqqqqqqqqqqqqqk'
  wait_for "the frame in the line-drawing set" \
    bash -c "tmux -L $SOCKET capture-pane -p -t vt100 | sed -n 23p | grep -qx '$ROW23'"
  wait_for "the title in the middle" \
    bash -c "tmux -L $SOCKET capture-pane -p -t vt100 | sed -n 21p | grep -q '^ \{32\}\` KH??A ?EPEMEH \`'"
  wait_for "the cursor at column 0 of row 22, once the title's last step is drawn" \
    bash -c "[ \"\$(tmux -L $SOCKET display -p -t vt100 '#{cursor_x},#{cursor_y}')\" = 0,21 ]"
  T send-keys -t vt100 x
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" 0
  expect "bytes from 80h to 9Fh sent" "$(c1_count "$DIR/typescript")" 0
}

CASES=("$@")
[ ${#CASES[@]} -gt 0 ] || mapfile -t CASES < <(declare -F | sed -n 's/^declare -f case_//p')
BAD=0
for C in "${CASES[@]}"; do
  FAILED=0
  XPID=
  "case_$C"
  STATUS=$?
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
  if [ $STATUS -eq 2 ] && [ $FAILED -eq 0 ]; then
    if [ -n "${HEXORA_REQUIRE_TESTS:-}" ]; then
      echo "not ok - $C (a tool or locale it needs is missing, and the tests are required)"
      RAN=1 BAD=1
    else
      echo "skip - $C (a tool or locale it needs is missing)"
    fi
    continue
  fi
  RAN=1
  [ $FAILED -ne 0 ] && BAD=1
  report_case "$C"
done
[ $RAN -eq 0 ] && [ $BAD -eq 0 ] && exit 77
exit $BAD
