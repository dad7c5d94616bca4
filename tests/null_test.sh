#!/usr/bin/env bash
# The null back end runs the whole program: the prompt, then, as no key can ever come, the
# note and status 4.
set -u
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
timeout 20 "$1" </dev/null >"$out" 2>"$err"
status=$?
fail=0
[ "$status" = 4 ] || { echo "status $status, not 4"; fail=1; }
[ "$(cat "$out")" = "Please press for six times any key..." ] || { echo "stdout:"; cat "$out"; fail=1; }
[ "$(cat "$err")" = "hexora: keyboard input ended" ] || { echo "stderr:"; cat "$err"; fail=1; }
exit $fail
