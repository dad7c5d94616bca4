#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target of a build for SECONDS each, as many at once as there are cores (each
# target is one process on one core), and prints each one's report whole, in order. Fails when
# any target found a crash; its input is kept as ARTIFACTS/NAME-crash-*.
# Usage: fuzz/run_all.sh BUILD_DIR SECONDS
set -u
BUILD=$(realpath "$1")
SECONDS_EACH=$2
SOURCE=$(cd "$(dirname "$0")" && pwd)

run_one() {  # TARGET
  local NAME
  NAME=$(basename "$1" _fuzz)
  mkdir -p "$BUILD/corpus/$NAME"
  "$1" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -artifact_prefix="$BUILD/$NAME-" \
    "$BUILD/corpus/$NAME" "$SOURCE/corpus/$NAME" >"$BUILD/$NAME.log" 2>&1
  echo $? >"$BUILD/$NAME.status"
}

TARGETS=("$BUILD"/fuzz/*_fuzz)
[ -x "${TARGETS[0]}" ] || { echo "no fuzz targets in $BUILD/fuzz" >&2; exit 1; }
JOBS=$(nproc)
RUNNING=0
for T in "${TARGETS[@]}"; do
  rm -f "$BUILD/$(basename "$T" _fuzz).status"
  run_one "$T" &
  RUNNING=$((RUNNING + 1))
  if [ "$RUNNING" -ge "$JOBS" ]; then
    wait -n
    RUNNING=$((RUNNING - 1))
  fi
done
wait

FAILED=0
for T in "${TARGETS[@]}"; do
  NAME=$(basename "$T" _fuzz)
  echo "== $NAME for $SECONDS_EACH s"
  cat "$BUILD/$NAME.log"
  [ "$(cat "$BUILD/$NAME.status" 2>/dev/null)" = 0 ] || { echo "== $NAME FAILED"; FAILED=1; }
done
exit $FAILED
