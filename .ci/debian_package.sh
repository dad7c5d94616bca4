#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package, as a distribution would build it, on a Debian machine as root (CI runs it
# in its fresh Debian 13 root, after the README's two commands: .ci/debian_root.sh with
# PACKAGE=yes). It installs the package tools and the build's dependencies (debian/control),
# then builds the package twice from this checkout's HEAD:
#  1. dpkg-buildpackage -us -uc -b with the tests, in one folder;
#  2. the same without the tests (nocheck), in a folder of another name and depth, under
#     another umask, time zone and locale, and a minute later;
# and requires that both give the same bytes, that lintian finds no error and no warning, that
# hardening-check passes every program, and that the installed package runs from /usr/games
# and finds its books in /usr/share/games/hexora. Each step's time is printed.
# Usage: debian_package.sh (from the checkout)
set -uo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d /var/tmp/hexora-package.XXXXXX) || exit 1
trap 'rm -rf "$WORK"' EXIT
say() { echo "package: $*"; }
die() { say "$*"; exit 1; }
START=$SECONDS
step() { say "$* ($((SECONDS - START)) s)"; }
[ "$(id -u)" = 0 ] || die "installing the package tools needs root"
export DEBIAN_FRONTEND=noninteractive

step "installing the package tools and the build's dependencies"
APT="apt-get -q -y -o DPkg::Lock::Timeout=600 --no-install-recommends"
{ $APT install build-essential debhelper lintian devscripts && $APT build-dep "$SRC"; } \
  >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; die "apt-get failed"; }

clone() {  # DIR: this checkout's HEAD in DIR/hexora
  mkdir -p "$1" && git clone -q "$SRC" "$1/hexora" && git -C "$1/hexora" checkout -q "$(git -C "$SRC" rev-parse HEAD)"
}
JOBS=$(nproc)
clone "$WORK/a" || die "cannot clone $SRC"
step "building with the tests"
(cd "$WORK/a/hexora" && DEB_BUILD_OPTIONS="parallel=$JOBS" dpkg-buildpackage -us -uc -b) >"$WORK/a.log" 2>&1 ||
  { tail -150 "$WORK/a.log"; die "the build with the tests failed"; }
grep -E '^[0-9]+% tests passed|tests passed, ' "$WORK/a.log" | tail -1 | sed 's/^/package: /'
grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*Skipped' "$WORK/a.log" |
  sed 's|^ *[0-9]*/[0-9]* Test *#[0-9]*: |package: skipped: |; s| *\.\.\.*.*||'

sleep 61  # another minute: a date of the build in a file would differ
clone "$WORK/build-of-another-name/x" || die "cannot clone $SRC"
step "building again without the tests, elsewhere"
(cd "$WORK/build-of-another-name/x/hexora" && umask 0002 &&
  TZ=Asia/Kathmandu LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="nocheck parallel=$JOBS" dpkg-buildpackage -us -uc -b) \
  >"$WORK/b.log" 2>&1 || { tail -50 "$WORK/b.log"; die "the build without the tests failed"; }

step "comparing the two builds"
FAILED=0
for DEB in "$WORK"/a/*.deb "$WORK"/a/*.ddeb; do
  [ -e "$DEB" ] || continue
  OTHER=$WORK/build-of-another-name/x/$(basename "$DEB")
  if cmp -s "$DEB" "$OTHER"; then
    say "the same bytes: $(basename "$DEB") ($(stat -c %s "$DEB") bytes, sha256 $(sha256sum "$DEB" | cut -c1-16))"
  else
    FAILED=1
    say "differs between the builds: $(basename "$DEB")"
    mkdir -p "$WORK/x1" "$WORK/x2"
    dpkg-deb -R "$DEB" "$WORK/x1/$(basename "$DEB")" && dpkg-deb -R "$OTHER" "$WORK/x2/$(basename "$DEB")"
    diff -r "$WORK/x1/$(basename "$DEB")" "$WORK/x2/$(basename "$DEB")" | head -20
  fi
done

step "lintian"
CHANGES=$(ls "$WORK"/a/*.changes)
lintian --fail-on error,warning --display-info "$CHANGES" | sed 's/^/package: lintian: /'
[ "${PIPESTATUS[0]}" = 0 ] || { FAILED=1; say "lintian found errors or warnings"; }

# Every check but two that no program of Debian 13 passes on amd64: control flow integrity,
# which the linker marks only when every object is built for it and Debian's C library start
# files are not (/usr/bin/ls fails it too), and branch protection, which is arm64's. That the
# programs' own code is built for it (-fcf-protection: an endbr64 at each branch target) is
# checked instead.
step "hardening-check"
mkdir "$WORK/root"
dpkg-deb -x "$WORK"/a/hexora_*.deb "$WORK/root"
SKIPS=()
HELP=$(hardening-check --help 2>&1)
for O in --nocfprotection --nobranchprotection; do
  grep -q -- "$O" <<<"$HELP" && SKIPS+=("$O")
done
[ "$(dpkg --print-architecture)" = amd64 ] || SKIPS=()
for P in "$WORK"/root/usr/games/*; do
  hardening-check "${SKIPS[@]}" "$P" | sed "s|$WORK/root||; s/^/package: /"
  [ "${PIPESTATUS[0]}" = 0 ] || { FAILED=1; say "hardening-check fails ${P#"$WORK"/root}"; }
  if [ ${#SKIPS[@]} -gt 0 ]; then
    N=$(objdump -d "$P" | grep -c endbr64)
    say " $N branch targets marked (endbr64)"
    [ "$N" -gt 100 ] || { FAILED=1; say "${P#"$WORK"/root} is not built with -fcf-protection"; }
  fi
done

step "installing the package and running it"
$APT install "$WORK"/a/hexora_*.deb >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; die "the package does not install"; }
cd / || exit 1
/usr/games/hexora --version | head -1 | sed 's/^/package: /'
/usr/games/hexora-dat show 1 | grep -q '^1\. ' || { FAILED=1; say "hexora-dat show 1 found no book"; }
/usr/games/hexora --book ru </dev/null >"$WORK/out" 2>&1
STATUS=$?
[ $STATUS = 4 ] || { FAILED=1; say "hexora --book ru: status $STATUS: $(cat "$WORK/out")"; }
[ -f /usr/share/games/hexora/ru/hexora.dat ] || { FAILED=1; say "no book in /usr/share/games/hexora"; }
man -w hexora-window >/dev/null 2>&1 || [ ! -x /usr/bin/man ] || { FAILED=1; say "no manual page hexora-window"; }
$APT purge hexora >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log"; die "the package does not purge"; }
[ ! -e /usr/share/games/hexora ] || { FAILED=1; say "/usr/share/games/hexora is left after the purge"; }

[ $FAILED = 0 ] && step "passed" || step "failed"
exit $FAILED
