# SPDX-License-Identifier: MIT
# An install of the build tree into a scratch DESTDIR: every file in its place, the installed
# hexora-dat finds the installed book from any folder and the Russian book from its own, the
# installed hexora starts from any folder and, in a terminal (under tmux, when there is one),
# shows a record of the installed book; the manual pages format without a warning.
# Usage: dat_install.sh BUILD_DIR BINDIR DATADIR (the build's CMAKE_INSTALL_BINDIR and
# CMAKE_INSTALL_DATADIR: bin and share, or games and share/games as Debian's games)
set -u
# A cross-build's programs start through its emulator (HEXORA_TEST_EMULATOR, words apart by
# spaces; none in a native build).
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"
export LC_ALL=C.UTF-8
unset TMUX
BUILD=$1
BIN=${2:-bin}
DATA=${3:-share}
TMP=$(mktemp -d)
SOCKET=hexora-install-$$
T() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'T kill-server 2>/dev/null; rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

DESTDIR=$TMP/root cmake --install "$BUILD" --prefix /usr >"$TMP/install.log" 2>&1 ||
  { cat "$TMP/install.log"; fail "cmake --install failed"; exit 1; }
USR=$TMP/root/usr
for F in $BIN/hexora $BIN/hexora-dat $DATA/hexora/hexora.dat $DATA/hexora/ru/hexora.dat \
         share/man/man6/hexora.6 share/man/man1/hexora-dat.1 share/doc/hexora/LICENSE; do
  [ -f "$USR/$F" ] || fail "$F is not installed"
done
[ -x "$USR/$BIN/hexora-dat" ] || fail "$BIN/hexora-dat is not executable"
[ ! -e "$USR/$BIN/fontimage" ] || fail "fontimage is installed"
[ ! -e "$USR/$BIN/iconimage" ] || fail "iconimage is installed"
if [ -e "$USR/$BIN/hexora-window" ]; then
  [ "$(cat "$USR/share/man/man6/hexora-window.6" 2>/dev/null)" = ".so man6/hexora.6" ] ||
    fail "hexora-window(6) is not hexora(6)"
fi
grep -q "^MIT License" "$USR/share/doc/hexora/LICENSE" || fail "share/doc/hexora/LICENSE is not the MIT licence"
"${EMULATOR[@]}" "$USR/$BIN/hexora" --version | grep -qF "share/doc/hexora/LICENSE" || fail "hexora --version does not name the licence's file"
if command -v groff >/dev/null; then
  for P in man6/hexora.6 man1/hexora-dat.1; do
    WARN=$(groff -k -man -Tutf8 -ww -z "$USR/share/man/$P" 2>&1)
    [ -z "$WARN" ] || fail "$P: $WARN"
  done
fi
for B in hexora.dat ru/hexora.dat; do
  "${EMULATOR[@]}" "$USR/$BIN/hexora-dat" check "$USR/$DATA/hexora/$B" >/dev/null || fail "the installed $B does not pass check"
done

# From a folder with no data file, the installed tool reads the installed books.
mkdir "$TMP/away"
cd "$TMP/away" || exit 1
"${EMULATOR[@]}" "$USR/$BIN/hexora-dat" show 1 >"$TMP/shown" 2>"$TMP/err" || fail "show 1 from another folder: $(cat "$TMP/err")"
"${EMULATOR[@]}" "$USR/$BIN/hexora-dat" show "$USR/$DATA/hexora/hexora.dat" 1 | cmp -s - "$TMP/shown" ||
  fail "show 1 from another folder did not show the installed book"
[ -s "$TMP/shown" ] || fail "show 1 showed nothing"

# From the Russian book's folder, its file is the one in the current directory.
cd "$USR/$DATA/hexora/ru" || exit 1
"${EMULATOR[@]}" "$USR/$BIN/hexora-dat" show 2 | grep -q "^2\. Кунь" || fail "show 2 in ru/ did not show the Russian book"
cd "$TMP/away" || exit 1

# The installed program starts from another folder: with no terminal it prints the prompt and
# the number to remember, and exits 2. The keys come one by one, for each cast discards the
# keys typed ahead of it (the first waits for the program to start).
keys() { sleep 0.5; for K in a b c d e f; do printf $K; sleep 0.3; done; sleep 1; }
keys | TERM=dumb setsid -w "${EMULATOR[@]}" "$USR/$BIN/hexora" >"$TMP/out" 2>"$TMP/err"
STATUS=$?
[ "$STATUS" = 2 ] || fail "hexora without a terminal gave status $STATUS: $(cat "$TMP/err")"
grep -q "^Please press for six times any key" "$TMP/out" || fail "no prompt: $(cat "$TMP/out")"
grep -q "^Remember, please, result : [0-9]" "$TMP/out" || fail "no number to remember: $(cat "$TMP/out")"

# In a terminal, the installed program shows a record of the installed book on row 1.
if command -v tmux >/dev/null; then
  T new-session -d -s install -x 80 -y 25 "cd '$TMP/away' && ${HEXORA_TEST_EMULATOR:+$HEXORA_TEST_EMULATOR }'$USR/$BIN/hexora'; sleep 1000"
  row() { T capture-pane -p -t install | sed -n "${1}p"; }
  wait_for() {  # PATTERN: until row 1 matches, for 10 s at most
    for _ in $(seq 100); do
      row 1 | grep -q "$1" && return 0
      sleep 0.1
    done
    return 1
  }
  if wait_for "Please press"; then
    for K in a b c d e f; do T send-keys -t install $K; sleep 0.3; done
    if wait_for '^[0-9]*\. '; then
      N=$(row 1 | sed 's/\..*//')
      WANT=$("${EMULATOR[@]}" "$USR/$BIN/hexora-dat" show "$USR/$DATA/hexora/hexora.dat" "$N" | head -1)
      [ "$(row 1 | sed 's/ *$//')" = "$WANT" ] || fail "row 1 is '$(row 1)', not '$WANT'"
    else
      fail "no record on the screen: '$(row 1)'"
    fi
    T send-keys -t install q
  else
    fail "the program did not start in tmux: '$(row 1)'"
  fi
fi

exit $FAILED
