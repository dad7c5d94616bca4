#!/usr/bin/env bash
# The browser build's figures (bench/web.mjs) in headless Chromium, on the build-web/ that
# `make web` leaves; skipped where emscripten or the browser is not installed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
WEB=${WEB:-build-web}
bash tests/browser/driver.sh build-bench/browser-driver >/dev/null || exit 1
BROWSER_DRIVER=build-bench/browser-driver node bench/web.mjs "$WEB"
STATUS=$?
[ "$STATUS" = 77 ] && exit 0
exit "$STATUS"
