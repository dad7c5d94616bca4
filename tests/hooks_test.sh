#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A back end that leaves a hook out, or spells one wrong, does not build: the hooks have no
# defaults to fall back on. The project of tests/hooks/ is configured on this build's objects;
# its back end with every hook builds, and each case without one fails, naming that hook.
# Usage: hooks_test.sh SOURCE_DIR CXX_COMPILER MAIN_OBJECTS LIBRARIES   (lists joined by |)
set -u
SRC=$1
SUB=$(mktemp -d)
trap 'rm -rf "$SUB"' EXIT
FAILED=0
cmake -S "$SRC/tests/hooks" -B "$SUB" -DCMAKE_CXX_COMPILER="$2" -DHEXORA_SOURCE="$SRC" \
  "-DMAIN_OBJECTS=$3" "-DLIBRARIES=$4" >"$SUB/log" 2>&1 || { cat "$SUB/log"; echo "FAIL: the project does not configure"; exit 1; }
cmake --build "$SUB" --target complete >"$SUB/log" 2>&1 ||
  { cat "$SUB/log"; echo "FAIL: the back end with every hook does not build"; exit 1; }
echo "ok - every hook: it builds"
while read -r CASE MISSING; do
  if cmake --build "$SUB" --target "$CASE" >"$SUB/log" 2>&1; then
    echo "FAIL: $CASE: it builds without $MISSING"
    FAILED=1
  elif ! grep -Eq "undefined (reference to .|symbol: )$MISSING\(" "$SUB/log"; then
    cat "$SUB/log"
    echo "FAIL: $CASE: the build fails, but does not name $MISSING"
    FAILED=1
  else
    echo "ok - $CASE: the build fails on $MISSING"
  fi
done <<'CASES'
BE_START BE_START
BE_HASMODE BE_HASMODE
BE_SETMODE BE_SETMODE
BE_SHOW BE_SHOW
BE_DELAY BE_DELAY
BE_KEYWAIT BE_KEYWAIT
BE_CONSOLE BE_CONSOLE
BE_RESTORE BE_RESTORE
BE_QUIT BE_QUIT
misspelt BE_KEYWAIT
CASES
exit $FAILED
