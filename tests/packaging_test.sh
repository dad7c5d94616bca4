#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A packager's build: BUILD_TESTING off, with neither GoogleTest, Google Benchmark nor SDL2 to be
# found. It builds the programs and the books, and installs them with the manual pages, nothing
# else. Then the default configuration without GoogleTest: it configures without the tests,
# unless they are required.
# Usage: packaging_test.sh SOURCE_DIR CXX_COMPILER [TOOLCHAIN_FILE]   (a cross-build's, whose
# pkg-config is PKG_CONFIG)
set -u
SRC=$1
CXX=$2
TOOLCHAIN=${3:-}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# pkg-config finds ncurses and nothing else, so SDL2 is not there either way CMake looks.
mkdir "$TMP/pc"
ln -s "$(${PKG_CONFIG:-pkg-config} --variable=pcfiledir tinfo)/tinfo.pc" "$TMP/pc/"
export PKG_CONFIG_LIBDIR=$TMP/pc PKG_CONFIG_PATH=
HIDDEN="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_CXX_COMPILER=$CXX${TOOLCHAIN:+ -DCMAKE_TOOLCHAIN_FILE=$TOOLCHAIN}"

B=$TMP/package
# shellcheck disable=SC2086
{ cmake -S "$SRC" -B "$B" -DBUILD_TESTING=OFF $HIDDEN && cmake --build "$B" -j 2 &&
  DESTDIR=$TMP/root cmake --install "$B" --prefix /usr; } >"$TMP/log" 2>&1 ||
  { cat "$TMP/log"; fail "the packager's build failed"; exit 1; }

# What the build installs: the programs it built (every one of them, and no test's, benchmark's
# or fuzz target's), the books, the manual pages and the licence, nothing else.
GOT=$(cd "$TMP/root/usr" && find . -type f -o -type l | sed 's|^\./||' | sort)
for want in bin/hexora bin/hexora-dat share/hexora/hexora.dat share/hexora/ru/hexora.dat \
            share/man/man1/hexora-dat.1 share/man/man6/hexora.6 share/doc/hexora/LICENSE; do
  grep -qx "$want" <<<"$GOT" || fail "$want was not installed"
done
OTHER=$(grep -v -e '^bin/' -e '^share/hexora/' -e '^share/man/man[16]/' -e '^share/doc/hexora/LICENSE$' <<<"$GOT")
[ -z "$OTHER" ] || fail "installed besides the programs, books, manual pages and licence:"$'\n'"$OTHER"
BUILT=$(cd "$B" && find . -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print | sed 's|^\./||' | sort)
[ "$BUILT" = "$(grep '^bin/' <<<"$GOT")" ] ||
  fail "built programs:"$'\n'"$BUILT"$'\n'"installed:"$'\n'"$(grep '^bin/' <<<"$GOT")"
grep -q "hexora-window is not built" "$TMP/log" || fail "SDL2 was found: the window was not left out"

# The default configuration, without GoogleTest: the programs, and no tests to fail on.
# shellcheck disable=SC2086
cmake -S "$SRC" -B "$TMP/default" $HIDDEN >"$TMP/log" 2>&1 ||
  { cat "$TMP/log"; fail "configuring without GoogleTest failed"; }
grep -q "GoogleTest not found" "$TMP/log" || fail "without GoogleTest, nothing said so"

# ... and when the tests are required, its absence stops the configuration.
# shellcheck disable=SC2086
cmake -S "$SRC" -B "$TMP/required" $HIDDEN -DHEXORA_REQUIRE_TESTS=ON >"$TMP/log" 2>&1 &&
  fail "configured without GoogleTest although the tests were required"

exit $FAILED
