#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A packager's build: BUILD_TESTING off, with neither GoogleTest, Google Benchmark nor SDL2 to be
# found. It builds the programs and the books, and installs them with the manual pages, the
# licence, the icons and the terminal's desktop entry, nothing else; the uninstall takes away
# all of it. Installed as Debian's games are (games/, share/games/hexora) and moved elsewhere,
# the programs find their books. Then the default configuration without GoogleTest: it
# configures without the tests, unless they are required.
# Usage: packaging_test.sh SOURCE_DIR CXX_COMPILER [TOOLCHAIN_FILE]   (a cross-build's, whose
# pkg-config is PKG_CONFIG)
set -u
SRC=$1
CXX=$2
TOOLCHAIN=${3:-}
# A cross-build's programs start through its emulator (HEXORA_TEST_EMULATOR; none natively).
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"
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
OTHER=$(grep -v -e '^bin/' -e '^share/hexora/' -e '^share/man/man[16]/' -e '^share/doc/hexora/LICENSE$' \
         -e '^share/icons/hicolor/[0-9]*x[0-9]*/apps/hexora\.png$' \
         -e '^share/applications/org\.hexora\.Hexora\.Terminal\.desktop$' <<<"$GOT")
[ -z "$OTHER" ] || fail "installed besides the programs, books, manual pages, licence and desktop files:"$'\n'"$OTHER"
# (but iconimage, the build's own tool that draws the icons)
BUILT=$(cd "$B" && find . -path '*/CMakeFiles' -prune -o -type f -perm -u+x ! -path ./tools/iconimage -print |
        sed 's|^\./||' | sort)
[ "$BUILT" = "$(grep '^bin/' <<<"$GOT")" ] ||
  fail "built programs:"$'\n'"$BUILT"$'\n'"installed:"$'\n'"$(grep '^bin/' <<<"$GOT")"
grep -q "hexora-window is not built" "$TMP/log" || fail "SDL2 was found: the window was not left out"

# The uninstall takes away every file, and the folders of Hexora's own, and nothing else.
mkdir -p "$TMP/root/usr/share/applications"
touch "$TMP/root/usr/share/applications/other.desktop"
DESTDIR=$TMP/root cmake -DMANIFEST="$B/install_manifest.txt" -P "$SRC/uninstall.cmake" >"$TMP/log" 2>&1 ||
  { cat "$TMP/log"; fail "the uninstall failed"; }
LEFT=$(cd "$TMP/root/usr" && find . -type f -o -type l | sed 's|^\./||')
[ "$LEFT" = share/applications/other.desktop ] || fail "left after the uninstall:"$'\n'"$LEFT"
for D in share/hexora share/doc/hexora; do
  [ ! -e "$TMP/root/usr/$D" ] || fail "$D is left after the uninstall"
done
[ -d "$TMP/root/usr/share/man/man6" ] || fail "the uninstall took the shared share/man/man6"

# As Debian's games: the programs in games/, the books in share/games/hexora, the desktop's
# files where every desktop looks; the tree moved to another place still finds its books, and
# the manual page names where they are.
# shellcheck disable=SC2086
{ cmake -S "$SRC" -B "$B" -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games &&
  cmake --build "$B" -j 2 && DESTDIR=$TMP/games cmake --install "$B" --prefix /usr; } >"$TMP/log" 2>&1 ||
  { cat "$TMP/log"; fail "the build as Debian's games failed"; exit 1; }
for want in games/hexora games/hexora-dat share/games/hexora/hexora.dat share/games/hexora/ru/hexora.lin \
            share/applications/org.hexora.Hexora.Terminal.desktop share/icons/hicolor/48x48/apps/hexora.png \
            share/man/man6/hexora.6 share/doc/hexora/LICENSE; do
  [ -f "$TMP/games/usr/$want" ] || fail "as Debian's games, $want was not installed"
done
grep -q '^\.I /usr/share/games/hexora/ru/hexora\.dat$' "$TMP/games/usr/share/man/man6/hexora.6" ||
  fail "hexora(6) does not name the books in /usr/share/games/hexora"
grep -q '^\.I \.\./share/games/hexora/$' "$TMP/games/usr/share/man/man6/hexora.6" ||
  fail "hexora(6) does not name the books' folder beside games/"
mkdir "$TMP/moved" "$TMP/away"
mv "$TMP/games/usr" "$TMP/moved/elsewhere"
cd "$TMP/away" || exit 1
"${EMULATOR[@]}" "$TMP/moved/elsewhere/games/hexora-dat" show 2 >"$TMP/out" 2>&1 || fail "the moved hexora-dat: $(cat "$TMP/out")"
grep -q '^2\. ' "$TMP/out" || fail "the moved hexora-dat showed: $(cat "$TMP/out")"
HEXORA_BOOK=ru "${EMULATOR[@]}" "$TMP/moved/elsewhere/games/hexora-dat" show 2 | grep -q '^2\. Кунь' ||
  fail "the moved hexora-dat did not find the Russian book"
# The named book is looked up before the prompt: found, the run goes on to the end of its keys
# (status 4); not found, it ends with status 3.
"${EMULATOR[@]}" "$TMP/moved/elsewhere/games/hexora" --book ru </dev/null >"$TMP/out" 2>&1
STATUS=$?
[ $STATUS = 4 ] || fail "the moved hexora --book ru: status $STATUS: $(cat "$TMP/out")"
cd "$SRC" || exit 1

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
