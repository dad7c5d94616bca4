#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line of a program (hexora, hexora-window, hexora-null), run on a pseudo-terminal
# of its own (script(1)) that is its controlling terminal and its standard input, with its
# standard output and error in files: the help, the version, each usage error and each book that
# is not there end the run with their status and their text, and the terminal gets no byte and
# no change of its modes (strace, where it can trace).
# Usage: options_test.sh VERSION PROGRAM...
set -u
# A cross-build's programs start through its emulator (HEXORA_TEST_EMULATOR, words apart by
# spaces; none in a native build).
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"
VERSION=$1
shift
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
command -v script >/dev/null || { echo "script(1) is missing: skipped"; exit 77; }
TRACE=
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  # LeakSanitizer cannot run under a tracer; the leak check is the other tests' business.
  TRACE="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o $TMP/trace -e trace=ioctl"
else
  echo "# strace cannot trace here: the terminal's modes are not watched"
fi

# on_pty ENV... -- ARGS...: the program with those variables (HEXORA_BOOK unset otherwise) and
# arguments, in $TMP/run; its status, standard output and error in $TMP/status, out and err,
# and every byte its terminal received in $TMP/tty.
on_pty() {
  local ENVS=()
  while [ "$1" != -- ]; do ENVS+=("$1"); shift; done
  shift
  local CMD
  CMD="cd $TMP/run && $(printf '%q ' env -u HEXORA_BOOK "${ENVS[@]}" $TRACE "${EMULATOR[@]}" "$PROG" "$@")"
  CMD+=" >$TMP/out 2>$TMP/err; echo \$? >$TMP/status"
  rm -f "$TMP/status" "$TMP/trace"
  SHELL=/bin/bash timeout 30 script -qec "$CMD" /dev/null </dev/null >"$TMP/tty" 2>&1
  [ -z "$TRACE" ] || [ -e "$TMP/trace" ] || fail "$P $*: no trace of the run"
}

# check NAME STATUS STDERR: the last run ended so, its stderr exactly STDERR, nothing on its
# terminal.
check() {
  local GOT
  GOT=$(cat "$TMP/status" 2>/dev/null)
  [ "$GOT" = "$2" ] || fail "$1: status '$GOT', not $2: $(head -c 300 "$TMP/err")"
  [ "$(cat "$TMP/err")" = "$3" ] || fail "$1: stderr '$(head -c 300 "$TMP/err")', not '$3'"
  [ ! -s "$TMP/tty" ] || fail "$1: the terminal got $(od -An -c "$TMP/tty" | head -3)"
  if [ -e "$TMP/trace" ] && grep -E 'TCSETS|TCSETSW|TCSETSF|TIOCSWINSZ|KDSKBMODE' "$TMP/trace" >/dev/null; then
    fail "$1: the terminal's modes were set: $(grep -E 'TCSETS' "$TMP/trace" | head -2)"
  fi
}

mkdir -p "$TMP/run" "$TMP/dir"
printf 'AA\r\nhere\r\n' >"$TMP/run/hexora.dat"
for PROG in "$@"; do
  P=$(basename "$PROG")
  echo "# $P"

  # The help and the version: the same text by -h and --help, on standard output alone.
  on_pty -- --help; check "$P --help" 0 ""
  cp "$TMP/out" "$TMP/help"
  [ "$(head -1 "$TMP/help")" = "Usage: $P [--moving[=coins|yarrow]] [--book en|ru|FILE]" ] ||
    fail "$P --help begins: $(head -1 "$TMP/help")"
  for WORD in --moving --book HEXORA_BOOK HEXORA_GRAPHICS "64 for a wrong command line" "man 6 hexora"; do
    grep -qF -- "$WORD" "$TMP/help" || fail "$P --help does not name $WORD"
  done
  for ARGS in "-h" "--moving --help" "--book nowhere.dat -h"; do
    # shellcheck disable=SC2086
    on_pty -- $ARGS; check "$P $ARGS" 0 ""
    cmp -s "$TMP/out" "$TMP/help" || fail "$P $ARGS: not the help of --help"
  done
  on_pty -- --version; check "$P --version" 0 ""
  [ "$(head -1 "$TMP/out")" = "$P (Hexora) $VERSION" ] || fail "$P --version: $(head -1 "$TMP/out")"
  grep -q "MIT licence" "$TMP/out" || fail "$P --version names no licence"
  grep -q "^Copyright 2026 the Hexora developers" "$TMP/out" || fail "$P --version names no copyright"

  # Usage errors: one line naming the argument, status 64, nothing on standard output.
  TRY=". Try '$P --help'."
  while IFS='|' read -r ARGS WANT; do
    # shellcheck disable=SC2086
    on_pty -- $ARGS; check "$P $ARGS" 64 "$P: $WANT$TRY"
    [ ! -s "$TMP/out" ] || fail "$P $ARGS: stdout $(head -c 200 "$TMP/out")"
  done <<'EOF'
--nonsense|unknown option '--nonsense'
-x|unknown option '-x'
--moving=sticks|--moving takes coins or yarrow, not 'sticks'
--moving yarrow|unexpected argument 'yarrow'
question|unexpected argument 'question'
--book|--book needs a book: en, ru or a data file
--book=|--book needs a book: en, ru or a data file
--help --frob|unknown option '--frob'
EOF
  on_pty -- $'--\e[2J'; check "$P with an escape in its option" 64 "$P: unknown option '--\\033[2J'$TRY"

  # A book that is not there ends the run before the prompt, with 3 and its reason.
  while IFS='|' read -r ENV ARGS WANT; do
    # shellcheck disable=SC2086
    on_pty $ENV -- $ARGS; check "$P $ENV $ARGS" 3 "hexora: $WANT"
    [ ! -s "$TMP/out" ] || fail "$P $ENV $ARGS: stdout $(head -c 200 "$TMP/out")"
  done <<EOF
|--book nowhere.dat|cannot open the book nowhere.dat: No such file or directory
HEXORA_BOOK=nowhere.dat||cannot open the book nowhere.dat: No such file or directory
HEXORA_BOOK=en|--book=de|cannot open the book de: No such file or directory
|--book $TMP/dir|the book $TMP/dir is not a regular file
|--moving --book=/dev/null|the book /dev/null is not a regular file
EOF

  # The help and the version written whole or said to fail: a full disk, a closed pipe, no
  # standard output at all (EX_IOERR, 74).
  rm -f "$TMP/trace"
  for ARGS in --help --version; do
    "${EMULATOR[@]}" "$PROG" $ARGS >/dev/full 2>"$TMP/err"
    echo $? >"$TMP/status"; : >"$TMP/tty"
    check "$P $ARGS >/dev/full" 74 "$P: cannot write standard output: No space left on device"
    rm -f "$TMP/pipe"; mkfifo "$TMP/pipe"; exec 4<>"$TMP/pipe" 5>"$TMP/pipe" 4<&-
    "${EMULATOR[@]}" "$PROG" $ARGS >&5 2>"$TMP/err"
    echo $? >"$TMP/status"; exec 5>&-
    check "$P $ARGS into a pipe nobody reads" 74 "$P: cannot write standard output: Broken pipe"
    "${EMULATOR[@]}" "$PROG" $ARGS >&- 2>"$TMP/err"
    echo $? >"$TMP/status"
    check "$P $ARGS with standard output closed" 74 "$P: cannot write standard output: standard output is closed"
  done
done
[ $FAILED = 0 ] && echo "ok"
exit $FAILED
