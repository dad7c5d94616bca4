#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The browser build's figures: its server's (bench/web_server.mjs, Node.js alone), then the
# page's (bench/web.mjs) in headless Chromium and in Firefox, on the build-web/ that `make web`
# leaves; an engine that is not installed (or emscripten) is skipped. PARTS=load runs only the
# first visit to the prompt beside an empty page (PARTS=server only the server's figures).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
WEB=${WEB:-build-web}
FAILED=0
if [[ ${PARTS:-server} == *server* ]]; then
  node bench/web_server.mjs "$WEB" || FAILED=$?
fi
[ "${PARTS:-}" = server ] && exit "$FAILED"
bash tests/browser/driver.sh build-bench/browser-driver >/dev/null || exit 1
for ENGINE in chromium firefox; do
  HEXORA_ENGINE=$ENGINE BROWSER_DRIVER=build-bench/browser-driver node bench/web.mjs "$WEB"
  STATUS=$?
  [ "$STATUS" = 0 ] || [ "$STATUS" = 77 ] || FAILED=$STATUS
done
exit "$FAILED"
