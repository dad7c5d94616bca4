#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the browser tests' driver, puppeteer-core, and their accessibility checker,
# axe-core, as the lock file beside this script pins them, into DIR; once for each lock file.
# No browser is downloaded: the tests use the system's.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
DIR=$1
command -v npm >/dev/null || { echo "npm is not installed: skipped"; exit 77; }
if cmp -s "$HERE/package-lock.json" "$DIR/installed-lock.json" && [ -d "$DIR/node_modules/puppeteer-core" ]; then
  echo "puppeteer-core is installed in $DIR"
  exit 0
fi
mkdir -p "$DIR"
cp "$HERE/package.json" "$HERE/package-lock.json" "$DIR/"
(cd "$DIR" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)
cp "$HERE/package-lock.json" "$DIR/installed-lock.json"
