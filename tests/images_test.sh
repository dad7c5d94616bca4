#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole runs of hexora in terminals that draw images, on a virtual X server: xterm as a VT340
# (sixel) and kitty (its own protocol, drawn by software GL). Each screen is read back from the
# terminal's window and each 8x8 cell of the page matched against the font (screen_probe): rows
# 1 to 3 as the shipped book has them, the title at rest on row 21, the banner's corners; then
# the closing key or Ctrl-C, after which no image is left. Where the terminal draws no images,
# or HEXORA_GRAPHICS says characters, or inside tmux, no image is sent. A case whose terminal is
# missing is skipped, named (a failure when HEXORA_REQUIRE_TESTS is set); status 77 when every
# case was skipped.
# Usage: images_test.sh HEXORA PROBE [CASE...]   (no CASE: every case)
set -u
export LC_ALL=C.UTF-8
unset TMUX STY HEXORA_GRAPHICS

WORK=$(mktemp -d "${TMPDIR:-/tmp}/hexora-images-XXXXXX")
SOCKET=hexora-images-$$
export TMUX_TMPDIR=$WORK
PIDS=()
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  T kill-server 2>/dev/null
  for P in "${PIDS[@]}"; do kill "$P" 2>/dev/null; done
  stop_what_runs_in "$WORK"
  wait 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

HEXORA=$(realpath "$1")
PROBE=$(realpath "$2")
shift 2
BOOK=$(dirname "$HEXORA")/../share/hexora/hexora.dat

# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
RAN=0
have() {
  for TOOL in "$@"; do command -v "$TOOL" >/dev/null || return 1; done
}

# The case's folder with run.sh: the program under script(1), its status written at its end;
# then the terminal stays open, so its window can be read after the run.
prepare() {  # NAME ENV...
  CASE=$1
  DIR=$WORK/$1
  shift
  mkdir -p "$DIR"
  cat >"$DIR/run.sh" <<EOF
cd "$DIR"
env $* script -q -f -e -c "$EMULATOR_PREFIX$HEXORA" typescript
echo \$? > status.tmp && mv status.tmp status  # whole once it is there
exec sleep 1000
EOF
}

DISPLAY_NUMBER=
x_server() {
  [ -n "$DISPLAY_NUMBER" ] && return 0
  have Xvfb xdotool script || return 1
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$WORK/display" >/dev/null 2>&1 &
  PIDS+=($!)
  wait_for "the X server" test -s "$WORK/display"
  DISPLAY_NUMBER=$(head -1 "$WORK/display")
  export DISPLAY=:$DISPLAY_NUMBER
}

# The terminal COMMAND... running run.sh; sets TPID. It is started again when the X server
# refused it a display on a loaded machine.
terminal_run() {
  local TRY
  for TRY in 1 2 3; do
    "$@" 2>"$DIR/terminal.err" &
    TPID=$!
    PIDS+=($TPID)
    until_ window_or_end
    has_window && return 0
    kill -0 "$TPID" 2>/dev/null && break
  done
  fail "never saw the terminal's window"
  sed 's/^/  | /' "$DIR/terminal.err"
  return 1
}
window() { xdotool search --onlyvisible --pid "$TPID" 2>/dev/null | tail -1; }
has_window() { [ -n "$(window)" ]; }
window_or_end() { has_window || ! kill -0 "$TPID" 2>/dev/null; }
key() { xdotool key --window "$(window)" "$@" 2>/dev/null; }

# The page as the window shows it in its top left AREA_W x AREA_H pixels, 25 rows of text.
AREA_W=0 AREA_H=0
screen() { "${EMULATOR[@]}" "$PROBE" text "$(window)" "$AREA_W" "$AREA_H" 2>/dev/null; }
row() { screen | sed -n "$1p" | sed 's/ *$//'; }
row_is() { [ "$(row "$1")" = "$2" ]; }

# The program run in this case's directory has put its terminal in keyboard mode (-icanon, which
# the shell before it left off), the last thing it does before it casts.
casting_here() {
  local P
  for P in $(pgrep -x "$(basename "${EMULATOR[0]:-$HEXORA}")"); do
    [ "$(readlink "/proc/$P/cwd")" = "$DIR" ] || continue
    stty -F "/proc/$P/fd/0" -a 2>/dev/null | grep -q -- '-icanon' && return 0
  done
  return 1
}

# Lines 1 to 3 of record N of the shipped book, as UTF-8: after its header, 40h + N and 40h +
# the count of lines, then a blank or nothing.
book_lines() {  # N
  local HEAD
  HEAD=$(printf "\\$(printf %03o $((64 + $1)))")
  tr -d '\r' <"$BOOK" | LC_ALL=C awk -v h="$HEAD" '
    found && n < 3 { print; n++; next }
    !found && substr($0, 1, 1) == h && substr($0, 2, 1) ~ /[@-R]/ && substr($0, 3, 1) ~ /^ ?$/ {
      found = 1
    }' | iconv -f CP866 -t UTF-8
}

TITLE="                                ■ КНИГА ПЕРЕМЕН ■"

cast() {
  wait_for "the prompt" grep -qs "Please press" "$DIR/typescript"
  casting_keys 6 key x
}

# The page shown as an image: the book's first rows, the title at rest, the banner's corners.
page_checks() {
  wait_for "the title at rest on row 21" row_is 21 "$TITLE"
  local R1 N
  R1=$(row 1)
  N=${R1%%.*}
  [[ "$N" =~ ^[0-9]+$ ]] || { fail "row 1 is '$R1'"; screen | sed 's/^/  | /'; return; }
  local WANT I=1
  while IFS= read -r WANT; do
    expect "row $I" "$(row $I)" "$(sed 's/ *$//' <<<"$WANT")"
    I=$((I + 1))
  done < <(book_lines "$N")
  local R
  R=$(row 23)
  expect "row 23's corners" "${R:0:1}${R:79:1}" "╔╗"
  R=$(row 25)
  expect "row 25's corners" "${R:0:1}${R:79:1}" "╚╝"
}

# No row of the page is in the window.
page_gone() { [ "$(screen | grep -c '[═║╔╚■]\|КНИГА')" = 0 ]; }

# After the run, nothing of the page is left in the window, once the terminal has drawn what
# it was sent.
nothing_left() {
  wait_for "the window without the page" page_gone
}

image_case() {  # HOW_IT_ENDS STATUS
  cast
  page_checks
  if [ "$1" = key ]; then key x; else key ctrl+c; fi
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" "$2"
  nothing_left
}

# xterm as a VT340 with a 10x20 font: it says sixel in its device attributes, and the kernel
# gives its cells' size. It draws no sixel image beyond 800x480, so the page takes the top 24
# rows' area, in a frame of 640x480.
xterm_vt340() {  # NAME ENV...
  prepare "$@"
  x_server || return 2
  have xterm || return 2
  terminal_run xterm -ti vt340 -fn 10x20 -b 0 +sb -geometry 80x25+0+0 \
    -xrm '*allowSendEvents: true' -e bash "$DIR/run.sh" || return 1
  AREA_W=800 AREA_H=480
}

case_xterm_sixel_key() { xterm_vt340 xterm_sixel_key || return; image_case key 0; }
case_xterm_sixel_ctrl_c() { xterm_vt340 xterm_sixel_ctrl_c || return; image_case ctrl_c 130; }

# kitty at 14 points, its window 80x25 cells and no padding. Its cells' size comes with the
# font it finds (11x26 pixels here, 11x23 with another release's fonts): the cells' area is the
# window's size cut to whole cells, as the window may be a pixel larger.
kitty_run() {  # NAME
  prepare "$1"
  x_server || return 2
  have kitty || return 2
  terminal_run env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_size=14 \
    -o window_padding_width=0 -o remember_window_size=no -o initial_window_width=80c \
    -o initial_window_height=25c -o placement_strategy=top-left bash "$DIR/run.sh" || return 1
  local WIDTH=0 HEIGHT=0 X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(window)" 2>/dev/null)"
  AREA_W=$((WIDTH / 80 * 80)) AREA_H=$((HEIGHT / 25 * 25))
  [ "$AREA_W" -gt 0 ] && [ "$AREA_H" -gt 0 ] || { fail "kitty's window is ${WIDTH}x$HEIGHT"; return 1; }
}

# kitty logs a sequence it takes for an error on its standard error: none of the probe's.
no_parse_error() {
  ! grep -q "PARSE ERROR" "$DIR/terminal.err" ||
    fail "kitty took a question for an error: $(grep "PARSE ERROR" "$DIR/terminal.err" | head -3)"
}
case_kitty_key() { kitty_run kitty_key || return; image_case key 0; no_parse_error; }
case_kitty_ctrl_c() { kitty_run kitty_ctrl_c || return; image_case ctrl_c 130; no_parse_error; }

# Ctrl-Z in an interactive shell takes the page away with the screen; fg brings it back whole,
# and the closing key ends the run.
case_xterm_sixel_suspend() {
  prepare xterm_sixel_suspend
  x_server || return 2
  have xterm || return 2
  terminal_run xterm -ti vt340 -fn 10x20 -b 0 +sb -geometry 80x25+0+0 \
    -xrm '*allowSendEvents: true' -e env -u HEXORA_GRAPHICS bash --norc -i || return 1
  AREA_W=800 AREA_H=480
  sleep 0.5
  # Straight from the shell, whose job control the stop and fg are: the prompt is read back
  # as it shows, being no page.
  xdotool type --window "$(window)" "cd '$DIR'; $EMULATOR_PREFIX'$HEXORA'" 2>/dev/null
  key Return
  wait_for "the program casting" casting_here
  casting_keys 6 key x
  page_checks
  key ctrl+z
  wait_for "the window without the page while stopped" page_gone
  xdotool type --window "$(window)" "fg; echo \$? >status.tmp; mv status.tmp status" 2>/dev/null
  key Return
  page_checks
  key x
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" 0
  nothing_left
}

# What the typescript holds: a sixel image (DCS ... q) or a kitty image sent (ESC _ G a=T).
sent_sixel() { grep -qa $'\eP0;1;0q' "$DIR/typescript"; }
sent_kitty() { grep -qa $'\e_Ga=T' "$DIR/typescript"; }

characters_case() {
  cast
  wait_for "the title" grep -qa "КНИГА" "$DIR/typescript"
  key x
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" 0
  sent_sixel && fail "a sixel image was sent"
  sent_kitty && fail "a kitty image was sent"
}

# An xterm that is no VT340 says nothing of sixel: the characters as ever.
case_xterm_characters() {
  prepare xterm_characters
  x_server || return 2
  have xterm || return 2
  terminal_run xterm -fn 10x20 -geometry 80x25+0+0 -xrm '*allowSendEvents: true' \
    -e bash "$DIR/run.sh" || return 1
  characters_case
}

# HEXORA_GRAPHICS=text: characters in a terminal that draws sixel.
case_xterm_forced_text() {
  xterm_vt340 xterm_forced_text HEXORA_GRAPHICS=text || return
  characters_case
}

# Inside tmux, which answers for itself: characters, no image reaches the pane.
case_tmux() {
  prepare tmux
  have tmux script || return 2
  T new-session -d -s tmux -x 80 -y 25 "bash $DIR/run.sh"
  cast_tmux() { T send-keys -t tmux x; }
  wait_for "the prompt" grep -qs "Please press" "$DIR/typescript"
  casting_keys 6 cast_tmux
  wait_for "the title" grep -qa "КНИГА" "$DIR/typescript"
  T send-keys -t tmux x
  wait_for "the end of the run" exists status
  expect "exit status" "$(cat "$DIR/status" 2>/dev/null)" 0
  sent_sixel && fail "a sixel image was sent"
  sent_kitty && fail "a kitty image was sent"
}

CASES=("$@")
[ ${#CASES[@]} -gt 0 ] || CASES=(xterm_sixel_key xterm_sixel_ctrl_c xterm_sixel_suspend kitty_key
  kitty_ctrl_c xterm_characters xterm_forced_text tmux)
ANY_FAILED=0
for C in "${CASES[@]}"; do
  FAILED=0
  "case_$C"
  S=$?
  if [ "$S" = 2 ] && [ "$FAILED" = 0 ]; then
    if [ -n "${HEXORA_REQUIRE_TESTS:-}" ]; then
      echo "not ok - $C (its tools are missing, and the tests are required)"
      RAN=1 ANY_FAILED=1
    else
      echo "skip - $C (its tools are missing)"
    fi
    continue
  fi
  RAN=1
  if [ "$FAILED" -ne 0 ]; then
    echo "not ok - $C"
    ANY_FAILED=1
    [ -n "${AREA_W:-}" ] && [ -n "$DISPLAY_NUMBER" ] && screen | sed 's/^/  | /'
  else
    echo "ok - $C"
  fi
  [ -n "${TPID:-}" ] && kill "$TPID" 2>/dev/null
  TPID=
  T kill-server 2>/dev/null
done
[ "$RAN" = 1 ] || exit 77
exit "$ANY_FAILED"
