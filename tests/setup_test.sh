#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# setup.sh's choices as a function of what the machine has: which packages it installs, how,
# and what it says when it cannot, with the probes, root, sudo and the installer replaced, so
# nothing is installed; two set-ups at once, of which one installs. Then its real probes and
# installer against stand-in commands.
#   setup_test.sh SETUP_SCRIPT
# And, run as
#   setup_test.sh --machine SETUP_SCRIPT REQUIRED
# this machine, where the tests were just built, lacks nothing that the tests need (or every
# make test would install again); where it does, that is a skip with what is missing, and a
# failure when the tests are required (REQUIRED is ON).
set -u
if [ "${1:-}" = --machine ]; then
  SAID=$(bash "$2" check test 2>&1) && exit 0
  echo "this machine lacks what some tests need: $SAID"
  [ "${3:-OFF}" = ON ] && { echo "FAIL: the tests are required"; exit 1; }
  exit 77
fi
SETUP=$1
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# scenario MODE MISSING ROOT SUDO FAMILY AFTER X11UTILS NOINSTALL: runs setup_main on a machine that lacks
# MISSING, is root or not (yes/no), has sudo usable, present but unusable, or none
# (yes/locked/no), whose package names are FAMILY's ("apt" or empty), and that after an install
# still lacks AFTER ("fail": apt-get fails), where apt offers x11-utils in version X11UTILS
# ("none": apt knows none), with HEXORA_NO_INSTALL=NOINSTALL. Leaves the status in $TMP/status, what it said in
# $TMP/said and the installer's arguments in $TMP/installed.
scenario() {
  : >"$TMP/installed"
  (
    . "$SETUP"
    MISSING=" $2 " ROOT=$3 SUDO=$4 FAMILY=$5 AFTER=$6 X11UTILS=$7 HEXORA_NO_INSTALL=$8
    probe() { [[ "$MISSING" != *" $1 "* ]]; }
    is_root() { [ "$ROOT" = yes ]; }
    sudo_present() { [ "$SUDO" != no ]; }
    sudo_usable() { [ "$SUDO" = yes ]; }
    package_family() { echo "$FAMILY"; }
    candidate_version() { [ "$1" = x11-utils ] && [ "$X11UTILS" != none ] && echo "$X11UTILS"; }
    install_packages() {
      echo "${1:-none}" "${@:2}" >"$TMP/installed"
      [ "$AFTER" = fail ] && return 100
      MISSING=" $AFTER "
    }
    setup_main "$1"
  ) >"$TMP/said" 2>&1
  echo $? >"$TMP/status"
}

# Each row: name | mode | missing | root | sudo | family | after | status | installer's arguments
# ("-": not called) | a text that what it said contains ("-": it said nothing) | the x11-utils
# that apt offers (Debian 12's 7.7+5 unless given) | HEXORA_NO_INSTALL (unset unless given).
while IFS='|' read -r NAME MODE MISSING ROOT SUDO FAMILY AFTER STATUS INSTALLED SAID X11UTILS NOINSTALL; do
  scenario "$MODE" "$MISSING" "$ROOT" "$SUDO" "$FAMILY" "$AFTER" "${X11UTILS:-7.7+5}" "$NOINSTALL"
  GOT_STATUS=$(cat "$TMP/status")
  GOT_INSTALLED=$(cat "$TMP/installed")
  [ "$GOT_STATUS" = "$STATUS" ] || fail "$NAME: status $GOT_STATUS, not $STATUS ($(cat "$TMP/said"))"
  if [ "$INSTALLED" = - ]; then
    [ -z "$GOT_INSTALLED" ] || fail "$NAME: installed '$GOT_INSTALLED'"
  else
    [ "$GOT_INSTALLED" = "$INSTALLED" ] || fail "$NAME: installed '$GOT_INSTALLED', not '$INSTALLED'"
  fi
  if [ "$SAID" = - ]; then
    [ ! -s "$TMP/said" ] || fail "$NAME: said '$(cat "$TMP/said")'"
  else
    grep -qF -- "$SAID" "$TMP/said" || fail "$NAME: said '$(cat "$TMP/said")', without '$SAID'"
    # One line, unless an install went wrong and says how.
    [ "$STATUS" != 0 ] && [ "$INSTALLED" != - ] || [ "$(wc -l <"$TMP/said")" -le 1 ] ||
      fail "$NAME: said more than one line: $(cat "$TMP/said")"
  fi
done <<'EOF'
nothing missing|program||no|no|apt||0|-|-
nothing missing for the tests|test||no|no|apt||0|-|-
the compiler missing, as root|program|cxx|yes|no|apt||0|none g++|setup: installing g++ with apt-get
the first line says what is installed and why|program|cxx cmake|yes|no|apt||0|none g++ cmake|setup: installing g++ cmake with apt-get, for the programs: a C++20 compiler, CMake 3.20 or later
the compiler missing, with sudo|program|cxx|no|yes|apt||0|sudo g++|setup: installing g++ with sudo apt-get
the compiler missing, not root and no sudo|program|cxx|no|no|apt||1|-|missing a C++20 compiler; install as root with: apt-get install g++
the compiler missing, sudo needs a password and there is no terminal|program|cxx|no|locked|apt||1|-|install with: sudo apt-get install g++
all of the program missing, not root and no sudo|program|cxx cmake pkgconfig ncurses sdl2|no|no|apt||1|-|apt-get install g++ cmake pkg-config libncurses-dev libsdl2-dev
only SDL2 missing, as root|program|sdl2|yes|no|apt||0|none libsdl2-dev|installing libsdl2-dev
only SDL2 missing, not root and no sudo: built without the window|program|sdl2|no|no|apt||0|-|building without it
only SDL2 missing, unknown system: built without the window|program|sdl2|yes|no|||0|-|building without it
only SDL2 missing for the tests, not root and no sudo|test|sdl2|no|no|apt||1|-|apt-get install libsdl2-dev
the test tools missing, as root|test|gtest benchmark tmux strace xvfb xauth xdotool x11 clang fuzzer|yes|no|apt||0|none libgtest-dev libgmock-dev libbenchmark-dev tmux strace xvfb xauth xdotool libx11-dev clang libclang-rt-dev|installing libgtest-dev
the terminals and locales of the terminal tests missing, as root|test|xterm screen vim locales luit|yes|no|apt||0|none xterm xfonts-base screen vim locales x11-utils|installing xterm xfonts-base screen vim locales x11-utils
the test tools are not the program's|program|gtest tmux|yes|no|apt||0|-|-
luit on Debian 12 and Ubuntu 22.04 comes with x11-utils|test|luit|yes|no|apt||0|none x11-utils|installing x11-utils|7.7+5
luit on Debian 13 and Ubuntu 24.04 is a package of its own|test|luit|yes|no|apt||0|none luit|installing luit|7.7+7
luit where apt knows no x11-utils yet|test|luit|yes|no|apt||0|none luit|installing luit|none
CI's machine needs the root maker alone|ci|gtest debootstrap|yes|no|apt||0|none debootstrap|setup: installing debootstrap with apt-get, for CI: debootstrap
the root maker is CI's alone|test|debootstrap|yes|no|apt||0|-|-
the program's needs come with the tests'|test|cmake gtest|yes|no|apt||0|none cmake libgtest-dev libgmock-dev|installing cmake libgtest-dev libgmock-dev
the browser build's needs, as root|web|emscripten node|yes|no|apt||0|none emscripten nodejs|installing emscripten nodejs
the browser build's needs come with the program's|web|cmake emscripten|yes|no|apt||0|none cmake emscripten|installing cmake emscripten
the test tools are not the browser build's|web|gtest npm browser|yes|no|apt||0|-|-
the browser tests' needs come with the tests'|test|emscripten npm browser|yes|no|apt||0|none emscripten npm chromium-headless-shell|installing emscripten npm chromium-headless-shell
unknown system, compiler missing|program|cxx ncurses|yes|no|||1|-|missing a C++20 compiler, the ncurses development files; the package names of this system are not known
apt-get fails|program|cmake|yes|no|apt|fail|1|none cmake|apt-get failed
still missing after the install|program|cmake|yes|no|apt|cmake|1|none cmake|still missing after the install: CMake 3.20 or later
only SDL2 still missing after the install|program|cmake sdl2|yes|no|apt|sdl2|0|none cmake libsdl2-dev|installing cmake libsdl2-dev
the validators of the desktop files come with the tests|test|desktop appstream|yes|no|apt||0|none desktop-file-utils appstream|installing desktop-file-utils appstream
told to install nothing, the compiler missing|program|cxx|yes|no|apt||1|-|missing a C++20 compiler, and HEXORA_NO_INSTALL says to install nothing||1
told to install nothing, SDL2 missing: built without the window|program|sdl2|yes|no|apt||0|-|not found, and HEXORA_NO_INSTALL says to install nothing: building without it||1
told to install nothing, the test tools missing: their tests skip|test|gtest tmux emscripten|yes|no|apt||0|-|emscripten (for the browser build), GoogleTest and GoogleMock, tmux not found, and HEXORA_NO_INSTALL says to install nothing: building without it; a test that needs it skips||1
told to install nothing, the program's needs stop the tests too|test|cmake tmux|yes|no|apt||1|-|missing CMake 3.20 or later, and HEXORA_NO_INSTALL||1
HEXORA_NO_INSTALL=0 installs|program|cxx|yes|no|apt||0|none g++|installing g++||0
EOF

# Two set-ups at once (make -j runs the program's, the browser build's and the tests' side by
# side): the second waits for the first, which installs, and then finds nothing missing. The
# first one's installer holds until the second is seen waiting for the lock.
cat >"$TMP/racer.sh" <<'END'
. "$1"
unset HEXORA_NO_INSTALL
probe() { [ -e "$INSTALLED" ] || [ "$1" != tmux ]; }
is_root() { true; }
package_family() { echo apt; }
install_packages() {
  echo "install $*" >>"$LOG"
  while [ ! -e "$GO" ]; do sleep 0.05; done
  touch "$INSTALLED"
}
setup_main test
END
export INSTALLED=$TMP/installed.flag LOG=$TMP/installs GO=$TMP/go
: >"$LOG"
bash "$TMP/racer.sh" "$SETUP" >"$TMP/first" 2>&1 &
FIRST=$!
until [ -s "$LOG" ]; do kill -0 $FIRST 2>/dev/null || break; sleep 0.05; done  # it installs
bash "$TMP/racer.sh" "$SETUP" >"$TMP/second" 2>&1 &
SECOND=$!
waits_for_lock() {  # PID: a flock that is a child of PID
  local p
  for p in /proc/[0-9]*; do
    [ "$(cut -d' ' -f4 "$p/stat" 2>/dev/null)" = "$1" ] && [ "$(cat "$p/comm" 2>/dev/null)" = flock ] && return 0
  done
  return 1
}
if command -v flock >/dev/null; then
  # ... or is seen installing beside the first.
  until waits_for_lock $SECOND || [ "$(wc -l <"$LOG")" -gt 1 ]; do kill -0 $SECOND 2>/dev/null || break; sleep 0.05; done
  waits_for_lock $SECOND || fail "the second set-up did not wait for the first: $(cat "$TMP/second")"
fi
touch "$GO"
wait $FIRST || fail "the first of two set-ups failed: $(cat "$TMP/first")"
wait $SECOND || fail "the second of two set-ups failed: $(cat "$TMP/second")"
[ "$(cat "$LOG")" = "install  tmux" ] || fail "two set-ups at once installed: $(cat "$LOG")"
[ ! -s "$TMP/second" ] || fail "the second set-up, with nothing left to install, said: $(cat "$TMP/second")"

# An unknown mode is refused.
bash "$SETUP" build >/dev/null 2>&1
[ $? = 2 ] || fail "an unknown mode was not refused with status 2"

# The real CMake probe reads the version that cmake prints.
mkdir "$TMP/bin"
for ROW in "3.16.3:1" "3.20.0:0" "3.25.1:0" "4.0.2:0" "2.8.12:1" "garbage:1"; do
  VERSION=${ROW%:*} WANT=${ROW#*:}
  printf '#!/bin/sh\necho "cmake version %s"\n' "$VERSION" >"$TMP/bin/cmake"
  chmod +x "$TMP/bin/cmake"
  (. "$SETUP"; PATH="$TMP/bin:$PATH" probe cmake)
  GOT=$?
  [ "$GOT" = "$WANT" ] || fail "cmake $VERSION: the probe gave $GOT, not $WANT"
done
# ... and a compiler without C++20 is not taken for one.
printf '#!/bin/sh\nexit 1\n' >"$TMP/bin/c++"
chmod +x "$TMP/bin/c++"
(. "$SETUP"; CXX="$TMP/bin/c++" probe cxx) && fail "a compiler that fails passed for C++20"

# The installer, with stand-ins for sudo (which drops the caller's environment, as the real
# one does) and apt-get (which records how it was called, and fails on a package "nosuch").
cat >"$TMP/bin/sudo" <<'END'
#!/bin/sh
exec env -i PATH="$PATH" CALLS="$CALLS" "$@"
END
cat >"$TMP/bin/apt-get" <<'END'
#!/bin/sh
echo "$* frontend=${DEBIAN_FRONTEND:-}" >>"$CALLS"
case " $* " in *" nosuch "*) echo "E: Unable to locate package nosuch"; exit 100 ;; esac
END
chmod +x "$TMP/bin/sudo" "$TMP/bin/apt-get"
for PREFIX in "" sudo; do
  export CALLS="$TMP/calls"
  : >"$CALLS"
  (. "$SETUP"; PATH="$TMP/bin:$PATH" install_packages "$PREFIX" g++ cmake) >"$TMP/said" 2>&1 ||
    fail "installing with '$PREFIX' failed: $(cat "$TMP/said")"
  WANT="-o DPkg::Lock::Timeout=600 update -q frontend=noninteractive"$'\n'"-o DPkg::Lock::Timeout=600 install -y -q -o APT::Status-Fd=2 g++ cmake frontend=noninteractive"
  [ "$(cat "$CALLS")" = "$WANT" ] || fail "apt-get with '$PREFIX' was called: $(cat "$CALLS")"
  [ ! -s "$TMP/said" ] || fail "a good install with '$PREFIX' said: $(cat "$TMP/said")"
  (. "$SETUP"; PATH="$TMP/bin:$PATH" install_packages "$PREFIX" nosuch) >"$TMP/said" 2>&1 &&
    fail "a failed install with '$PREFIX' gave status 0"
  grep -q "Unable to locate package nosuch" "$TMP/said" || fail "a failed install hid apt's words"
done

# While apt installs, a line of progress every PROGRESS_EVERY seconds, from apt's status lines;
# apt's own words are kept for a failure.
cat >"$TMP/bin/apt-get" <<'END'
#!/bin/sh
case " $* " in *" install "*)
  echo "Unpacking foo ..."
  echo "dlstatus:1:50.0000:Retrieving file 1 of 2" >&2; sleep 2.5
  echo "pmstatus:foo:amd64:75.5:Installing foo (amd64)" >&2; sleep 2.5 ;;
esac
END
(. "$SETUP"; PROGRESS_EVERY=1 PATH="$TMP/bin:$PATH" install_packages "" foo) >"$TMP/said" 2>&1 ||
  fail "an install with progress failed: $(cat "$TMP/said")"
for WANT in "setup: downloading, 50%" "setup: unpacking and setting up, 75% (foo)"; do
  grep -qF "$WANT" "$TMP/said" || fail "the progress did not show '$WANT': $(cat "$TMP/said")"
done
grep -q Unpacking "$TMP/said" && fail "a good install showed apt's words: $(cat "$TMP/said")"

exit $FAILED
