#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PBM back end (hexora-pbm), the fixture written from CONTRIBUTING alone. A whole
# consultation as its images: the mode set's page blank, the last one with the record on row 1,
# the title on row 21 and the banner; the fallback where HEXORA_PBM_DIR names no folder
# (status 2, the reason in one line); and the signals that its core thread takes: SIGINT,
# SIGTERM and SIGHUP in the casting and on the screen end the run with 128 + n, the prompt out
# and nothing on standard error.
# Usage: pbm_test.sh HEXORA_PBM
set -u
HEXORA=$(realpath "$1")
BASE=$(mktemp -d)
T() { :; }  # no terminal here: harness.sh's reports do not look at one
# shellcheck source=harness.sh
source "$(dirname "$0")/harness.sh"
trap 'stop_what_runs_in "$BASE"; rm -rf "$BASE"' EXIT
PROMPT="Please press for six times any key..."
HEADER=$'P4\n640 200\n'

# A record for every hexagram: 40h + its number, 40h + its line count (2), then the lines.
for N in $(seq 1 64); do
  printf "\\$(printf %03o $((64 + N)))"
  printf 'B\nHexagram %d\nThe second line of %d.\n' "$N" "$N"
done >"$BASE/hexora.dat"

# A run in a folder of its own, its images in frames/ unless FOLDER says otherwise ("-" for
# HEXORA_PBM_DIR empty), its keys from a pipe that the test holds open, so they never end. The
# shell that waits for it says nothing of the signal that ended it.
RUNS=0
start() {  # [FOLDER]
  RUNS=$((RUNS + 1))
  DIR=$BASE/run$RUNS
  mkdir -p "$DIR/frames"
  cp "$BASE/hexora.dat" "$DIR/"
  mkfifo "$DIR/keys"
  local FOLDER=${1-$DIR/frames}
  [ "$FOLDER" != - ] || FOLDER=
  (
    cd "$DIR" || exit 99
    HEXORA_PBM_DIR=$FOLDER "${EMULATOR[@]}" "$HEXORA" <keys >out 2>err
    echo $? >status
  ) 2>/dev/null &
  exec 7>"$DIR/keys"
  wait_for "the program in $DIR" program_found
}
ended() {  # STATUS
  wait_for "the end of the run" exists status
  exec 7>&-
  expect "the status" "$(cat "$DIR/status")" "$1"
}
frames() { find "$DIR/frames" -name '*.pbm' | wc -l; }
# The ink on the scan lines of text row ROW (1 to 25) of an image: how many bytes are not 0.
ink() {  # FILE ROW
  tail -c +$((${#HEADER} + 1 + ($2 - 1) * 8 * 80)) "$1" | head -c 640 | tr -d '\0' | wc -c
}
# An image is whole: its header and one page of 200 lines of 80 bytes.
whole() { head -c ${#HEADER} "$1" | cmp -s - <(printf '%s' "$HEADER") && [ "$(stat -c %s "$1")" = $((${#HEADER} + 16000)) ]; }
key() { printf x >&7; }

echo "# a whole consultation"
start
casting_keys 6 key
wait_for "the screen's image" exists frames/0002.pbm
key
ended 0
expect "standard output" "$(cat "$DIR/out")" "$PROMPT"
expect "standard error" "$(cat "$DIR/err")" ""
LAST=$(find "$DIR/frames" -name '*.pbm' | sort | tail -1)
for F in "$DIR"/frames/*.pbm; do whole "$F" || fail "$F is no whole image"; done
for R in $(seq 1 25); do expect "ink on row $R of the mode set's page" "$(ink "$DIR/frames/0001.pbm" "$R")" 0; done
for R in 1 2 21 23 24 25; do [ "$(ink "$LAST" "$R")" -gt 0 ] || fail "row $R of the last page is blank"; done
for R in 3 20 22; do expect "ink on row $R of the last page" "$(ink "$LAST" "$R")" 0; done
[ -z "$(find "$DIR/frames" -name '*.part')" ] || fail "an image was left half written"

echo "# no folder for the images: the result is printed instead"
while read -r FOLDER WHY; do
  start "$FOLDER"
  casting_keys 6 key
  ended 2
  expect "the prompt" "$(sed -n 1p "$DIR/out")" "$PROMPT"
  expect "the fallback" "$(sed -n 2p "$DIR/out")" "Sorry, but I can't initialize graphics mode."
  sed -n 3p "$DIR/out" | grep -Eqx 'Remember, please, result : ([1-9]|[1-5][0-9]|6[0-4])' ||
    fail "no result line: $(cat "$DIR/out")"
  expect "the reason" "$(cat "$DIR/err")" "hexora: $WHY; the result is printed instead"
  expect "images" "$(frames)" 0
done <<EOF2
- HEXORA_PBM_DIR names no folder for the screens
$BASE/none HEXORA_PBM_DIR: $BASE/none is no folder
EOF2

echo "# the signals that end a run"
while read -r SIG WHEN WANT; do
  start
  if [ "$WHEN" = casting ]; then
    casting_keys 3 key
    wait_for "the program polling" polling_since "$(program_cpu)"
  else
    casting_keys 6 key
    wait_for "the screen's image" exists frames/0002.pbm
  fi
  kill -s "$SIG" "$PROGRAM_PID"
  ended "$WANT"
  expect "$SIG in the $WHEN: standard output" "$(cat "$DIR/out")" "$PROMPT"
  expect "$SIG in the $WHEN: standard error" "$(cat "$DIR/err")" ""
  [ "$WHEN" = screen ] || expect "$SIG in the casting: images" "$(frames)" 0
done <<'EOF2'
INT casting 130
TERM casting 143
HUP casting 129
INT screen 130
TERM screen 143
HUP screen 129
EOF2

[ "$FAILED" = 0 ] && echo "all passed"
exit "$FAILED"
