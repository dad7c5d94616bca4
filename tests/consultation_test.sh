#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A back end that reads its keys from standard input (the null one, or a new one made from it)
# runs whole consultations on them: six keys cast, the screen until one more, then status 0;
# with no key at all, the prompt, the note and status 4; a data file that opens but cannot be
# read, found or named, says why and ends with 3. Its display is not looked at.
# Usage: consultation_test.sh PROGRAM
set -u
# A cross-build's program starts through its emulator (HEXORA_TEST_EMULATOR, words apart by
# spaces; none in a native build).
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"
out=$(mktemp) err=$(mktemp) dir=$(mktemp -d)
trap 'rm -rf "$out" "$err" "$dir"' EXIT
args=()
fail=0
prompt="Please press for six times any key..."

# CASE KEYS... : the program's output and status with those keys, each after its pause.
check() {
  local case=$1 status=$2 stderr=$3
  shift 3
  { for k in "$@"; do sleep "${k%%:*}"; printf '%s' "${k#*:}"; done; } |
    timeout 30 "${EMULATOR[@]}" "$bin" "${args[@]}" >"$out" 2>"$err"
  local got=${PIPESTATUS[1]}
  [ "$got" = "$status" ] || { echo "$case: status $got, not $status"; fail=1; }
  [ "$(cat "$out")" = "$prompt" ] || { echo "$case: stdout:"; cat "$out"; fail=1; }
  [ "$(cat "$err")" = "$stderr" ] || { echo "$case: stderr:"; cat "$err"; fail=1; }
}
bin=$(realpath "$1")

# The seventh key comes once the screen is up (the casting's keys waiting then are discarded).
check "a whole consultation" 0 "" 0.2:a 0.05:b 0.05:c 0.05:d 0.05:e 0.05:f 1:g
check "no key" 4 "hexora: keyboard input ended"
check "input ends before the screen's key" 4 "hexora: keyboard input ended" 0.2:abcdef

# A read of the data file fails (the memory of the reading process reads so at offset 0): the
# screen keeps its message, standard error says why, and the status is not 0.
ln -s /proc/self/mem "$dir/hexora.dat"
cd "$dir" || exit 1
check "a data file here that cannot be read" 3 "hexora: cannot read ./hexora.dat: Input/output error" \
  0.2:a 0.05:b 0.05:c 0.05:d 0.05:e 0.05:f 1:g
cd / || exit 1
args=(--book "$dir/hexora.dat")
check "a named book that cannot be read" 3 "hexora: cannot read $dir/hexora.dat: Input/output error" \
  0.2:a 0.05:b 0.05:c 0.05:d 0.05:e 0.05:f 1:g
exit $fail
