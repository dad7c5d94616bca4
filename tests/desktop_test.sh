#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a desktop reads of an install: the desktop entries pass desktop-file-validate, the
# metainfo passes appstreamcli validate (no network) and names a desktop entry that is
# installed, each entry's program and icon are installed, and the icon is a PNG of its size at
# each of the theme's sizes. A validator that is missing skips that check with its reason, and
# fails it when the tests are required (REQUIRED is ON).
# Usage: desktop_test.sh BUILD_DIR REQUIRED
set -u
BUILD=$1
REQUIRED=$2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILED=0
SKIPPED=
fail() { echo "FAIL: $*"; FAILED=1; }
lacking() {  # TOOL PACKAGE
  if [ "$REQUIRED" = ON ]; then
    fail "$1 is missing (package $2), and the tests are required"
  else
    echo "$1 is missing (package $2): its check is skipped"
    SKIPPED=yes
  fi
}

DESTDIR=$TMP/root cmake --install "$BUILD" --prefix /usr >"$TMP/install.log" 2>&1 ||
  { cat "$TMP/install.log"; fail "cmake --install failed"; exit 1; }
SHARE=$TMP/root/usr/share
ENTRIES=$(ls "$SHARE"/applications/*.desktop 2>/dev/null)
[ -n "$ENTRIES" ] || fail "no desktop entry is installed"
[ -e "$SHARE/applications/org.hexora.Hexora.Terminal.desktop" ] || fail "the terminal's entry is not installed"
# The window's entry and metainfo come with the window, and only with it.
WINDOW=$(find "$TMP/root/usr" -name hexora-window -type f)
for F in applications/org.hexora.Hexora.desktop metainfo/org.hexora.Hexora.metainfo.xml; do
  if [ -n "$WINDOW" ]; then
    [ -e "$SHARE/$F" ] || fail "$F is not installed with hexora-window"
  else
    [ ! -e "$SHARE/$F" ] || fail "$F is installed without hexora-window"
  fi
done

# Each entry starts an installed program by its installed path, with the installed icon.
for E in $ENTRIES; do
  EXEC=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$E")
  case $EXEC in /usr/*) ;; *) fail "$(basename "$E"): Exec=$EXEC is not the installed path" ;; esac
  [ -f "$TMP/root$EXEC" ] && [ -x "$TMP/root$EXEC" ] || fail "$(basename "$E"): $EXEC is not installed"
  ICON=$(sed -n 's/^Icon=//p' "$E")
  [ -n "$(find "$SHARE/icons/hicolor" -name "$ICON.png")" ] || fail "$(basename "$E"): no icon $ICON"
done

# The icons: a PNG at each size, whose header says that size.
for SIZE in 16 22 24 32 48 64 128 256; do
  P=$SHARE/icons/hicolor/${SIZE}x$SIZE/apps/hexora.png
  [ -f "$P" ] || { fail "no ${SIZE}x$SIZE icon"; continue; }
  HEAD=$(od -An -tx1 -N24 "$P" | tr -d ' \n')
  printf -v WANT '89504e470d0a1a0a0000000d49484452%08x%08x' "$SIZE" "$SIZE"
  [ "$HEAD" = "$WANT" ] || fail "the ${SIZE}x$SIZE icon begins $HEAD, not $WANT"
done

if command -v desktop-file-validate >/dev/null; then
  for E in $ENTRIES; do
    OUT=$(desktop-file-validate "$E" 2>&1) && [ -z "$OUT" ] || fail "desktop-file-validate $(basename "$E"): $OUT"
  done
else
  lacking desktop-file-validate desktop-file-utils
fi

META=$SHARE/metainfo/org.hexora.Hexora.metainfo.xml
if [ ! -e "$META" ]; then
  :
elif command -v appstreamcli >/dev/null; then
  # The one warning let pass: the project has no home page yet for a <url type="homepage">
  # (AppStream 1.0 warns of it, 0.16 does not).
  if ! OUT=$(appstreamcli validate --no-net "$META" 2>&1); then
    BAD=$(grep -E '^[EW]: ' <<<"$OUT" | grep -v ': url-homepage-missing$')
    if [ -n "$BAD" ] || ! grep -q '^W: .*: url-homepage-missing$' <<<"$OUT"; then
      fail "appstreamcli validate: $OUT"
    else
      echo "# appstreamcli validate: no home page yet (url-homepage-missing), nothing else"
    fi
  fi
  LAUNCH=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$META")
  [ -e "$SHARE/applications/$LAUNCH" ] || fail "the metainfo launches '$LAUNCH', which is not installed"
  # A metainfo that is not well formed, to show that the validator is really asked.
  sed 's|</component>||' "$META" >"$TMP/broken.metainfo.xml"
  appstreamcli validate --no-net "$TMP/broken.metainfo.xml" >/dev/null 2>&1 &&
    fail "appstreamcli validate passed a metainfo without its closing tag"
else
  lacking appstreamcli appstream
fi

[ $FAILED = 0 ] && [ -n "$SKIPPED" ] && exit 77
exit $FAILED
