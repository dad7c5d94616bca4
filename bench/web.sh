#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The browser build's figures (bench/web.mjs) in headless Chromium and in Firefox, on the
# build-web/ that `make web` leaves; an engine that is not installed (or emscripten) is skipped.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
WEB=${WEB:-build-web}
bash tests/browser/driver.sh build-bench/browser-driver >/dev/null || exit 1
FAILED=0
for ENGINE in chromium firefox; do
  HEXORA_ENGINE=$ENGINE BROWSER_DRIVER=build-bench/browser-driver node bench/web.mjs "$WEB"
  STATUS=$?
  [ "$STATUS" = 0 ] || [ "$STATUS" = 77 ] || FAILED=$STATUS
done
exit "$FAILED"
