#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What Hexora needs on this machine, and its installation through the system's package manager.
#   setup.sh program   what building and running the programs needs (`make run`)
#   setup.sh web       that, and what the browser build needs (`make web`)
#   setup.sh test      all that, and what the tests, benchmarks and fuzz targets need (`make test`)
#   setup.sh ci        what CI's own machine needs: debootstrap, for the fresh Debian root where
#                      CI builds and tests (.ci/run); the root's make installs the rest
#   setup.sh check M   names what mode M lacks, installs nothing; status 1 when it cannot build
# Nothing is printed when nothing is missing. Otherwise one line says what is installed,
# with apt-get as root, or through sudo; when neither can be had, one message names the
# packages and the command, and the status is 1, so make stops before building.
# HEXORA_NO_INSTALL=1 (a packager's build, a machine whose packages are managed elsewhere):
# nothing is installed; what is missing is named, and only what the programs cannot be built
# without stops the build: a test whose tool is missing skips.
# One set-up runs at a time (make -j runs several): each waits for the one before, then finds
# what that one installed.
# The tests source this file and replace the probes and the installer.

# Requirements: a name, what it is in words, and whether building can go on without it.
PROGRAM_NEEDS="cxx cmake pkgconfig ncurses sdl2"
WEB_NEEDS="emscripten node"
TEST_NEEDS="gtest benchmark tmux strace xvfb xauth xdotool x11 clang fuzzer xterm kitty screen vim locales luit npm browser firefox desktop appstream"
CI_NEEDS="debootstrap"
OPTIONAL="sdl2"  # without it, hexora-window is not built; everything else is

describe() {
  case $1 in
    cxx) echo "a C++20 compiler" ;;
    cmake) echo "CMake 3.20 or later" ;;
    pkgconfig) echo "pkg-config" ;;
    ncurses) echo "the ncurses development files" ;;
    sdl2) echo "SDL2 (for hexora-window)" ;;
    gtest) echo "GoogleTest and GoogleMock" ;;
    benchmark) echo "Google Benchmark" ;;
    tmux) echo "tmux" ;;
    strace) echo "strace" ;;
    xvfb) echo "Xvfb" ;;
    xauth) echo "xauth" ;;
    xdotool) echo "xdotool" ;;
    x11) echo "the X11 development files" ;;
    clang) echo "clang" ;;
    fuzzer) echo "clang's fuzzer runtime" ;;
    xterm) echo "xterm and its fonts" ;;
    kitty) echo "kitty (the terminal of the kitty graphics protocol)" ;;
    screen) echo "GNU screen" ;;
    vim) echo "vim (its terminal)" ;;
    locales) echo "the locale sources (localedef)" ;;
    luit) echo "luit" ;;
    emscripten) echo "emscripten (for the browser build)" ;;
    node) echo "Node.js" ;;
    npm) echo "npm (for the browser tests' driver)" ;;
    browser) echo "a headless Chromium" ;;
    firefox) echo "Firefox ESR (the browser tests' second engine)" ;;
    debootstrap) echo "debootstrap" ;;
    desktop) echo "desktop-file-validate" ;;
    appstream) echo "appstreamcli (AppStream's validator)" ;;
  esac
}

# The packages of Debian and of the distributions built on it (Ubuntu, Mint, ...).
apt_packages() {
  case $1 in
    cxx) echo g++ ;;
    cmake) echo cmake ;;
    pkgconfig) echo pkg-config ;;
    ncurses) echo libncurses-dev ;;
    sdl2) echo libsdl2-dev ;;
    gtest) echo libgtest-dev libgmock-dev ;;
    benchmark) echo libbenchmark-dev ;;
    tmux) echo tmux ;;
    strace) echo strace ;;
    xvfb) echo xvfb ;;
    xauth) echo xauth ;;
    xdotool) echo xdotool ;;
    x11) echo libx11-dev ;;
    clang) echo clang ;;
    fuzzer) echo libclang-rt-dev ;;
    xterm) echo xterm xfonts-base ;;
    kitty) echo kitty ;;
    screen) echo screen ;;
    vim) echo vim ;;
    locales) echo locales ;;
    luit) luit_package ;;
    emscripten) echo emscripten ;;
    node) echo nodejs ;;
    npm) echo npm ;;
    # The browsers as the distribution ships them, from whichever of its suites apt reads
    # (Debian 12: Chromium 150 and Firefox ESR 140 from its release, 156 and 153 from its
    # security suite); the tests work with each, and download none.
    browser) echo chromium-headless-shell ;;
    firefox) echo firefox-esr ;;
    debootstrap) echo debootstrap ;;
    desktop) echo desktop-file-utils ;;
    appstream) echo appstream ;;
  esac
}

# luit came with x11-utils up to its 7.7+5 (Debian 12, Ubuntu 22.04), in a package of its own
# since (Debian 13, Ubuntu 24.04). Where apt knows no x11-utils yet, the newer name.
luit_package() {
  local v
  v=$(candidate_version x11-utils)
  if [ -n "$v" ] && dpkg --compare-versions "$v" lt 7.7+6; then echo x11-utils; else echo luit; fi
}

# The version apt would install of a package, empty where it knows none.
candidate_version() {
  apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '^(none)$'
}

# "apt" where apt-get installs this system's packages, empty where its names are not known.
package_family() {
  local id="" like=""
  if [ -r /etc/os-release ]; then
    id=$(. /etc/os-release && echo "${ID:-}")
    like=$(. /etc/os-release && echo "${ID_LIKE:-}")
  fi
  case " $id $like " in
    *" debian "* | *" ubuntu "*) command -v apt-get >/dev/null && echo apt ;;
  esac
}

# compiles COMPILER FLAGS...: whether the C++ on standard input compiles and links.
compiles() {
  local compiler=$1 out
  shift
  out=$(mktemp) || return 1
  "$compiler" "$@" -x c++ - -o "$out" >/dev/null 2>&1
  local status=$?
  rm -f "$out"
  return $status
}

cxx_compiler() {
  local c
  for c in ${CXX:-} c++ g++ clang++; do
    command -v "$c" >/dev/null && { echo "$c"; return 0; }
  done
  return 1
}

# version_at_least VERSION MINIMUM: dotted numbers compared field by field.
version_at_least() {
  local IFS=.
  local -a have=($1) want=($2)
  local i
  for i in 0 1 2; do
    [ "${have[i]:-0}" -gt "${want[i]:-0}" ] && return 0
    [ "${have[i]:-0}" -lt "${want[i]:-0}" ] && return 1
  done
  return 0
}

# probe NAME: is the requirement met on this machine?
probe() {
  case $1 in
    cxx)
      local c
      c=$(cxx_compiler) || return 1
      printf '#if __cplusplus < 202002L\n#error no C++20\n#endif\nint main() {}\n' |
        compiles "$c" -std=c++20
      ;;
    cmake)
      command -v cmake >/dev/null || return 1
      local v
      v=$(cmake --version 2>/dev/null | sed -n 's/^cmake version \([0-9.]*\).*/\1/p')
      [ -n "$v" ] && version_at_least "$v" 3.20
      ;;
    pkgconfig) command -v pkg-config >/dev/null ;;
    ncurses) pkg_exists tinfo ;;
    sdl2) pkg_exists sdl2 ;;
    gtest) pkg_exists gtest gmock ;;
    benchmark) pkg_exists benchmark ;;
    tmux) command -v tmux >/dev/null ;;
    strace) command -v strace >/dev/null ;;
    xvfb) command -v Xvfb >/dev/null && command -v xvfb-run >/dev/null ;;
    xauth) command -v xauth >/dev/null ;;
    xdotool) command -v xdotool >/dev/null ;;
    x11) pkg_exists x11 ;;
    clang) command -v clang++ >/dev/null ;;
    fuzzer)
      command -v clang++ >/dev/null || return 1
      printf 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }\n' |
        compiles clang++ -fsanitize=fuzzer
      ;;
    xterm) command -v xterm >/dev/null && [ -e /usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz ] ;;
    kitty) command -v kitty >/dev/null ;;
    screen) command -v screen >/dev/null ;;
    vim) command -v vim >/dev/null ;;
    locales) command -v localedef >/dev/null && [ -e /usr/share/i18n/charmaps/KOI8-R.gz ] ;;
    luit) command -v luit >/dev/null ;;
    emscripten) command -v emcc >/dev/null && command -v emcmake >/dev/null ;;
    node) command -v node >/dev/null ;;
    # A Node.js that bundles npm conflicts with the npm package: the command is what counts.
    npm) command -v npm >/dev/null ;;
    browser) command -v chromium-headless-shell >/dev/null || command -v chromium >/dev/null ;;
    firefox) command -v firefox-esr >/dev/null || command -v firefox >/dev/null ;;
    debootstrap) command -v debootstrap >/dev/null ;;
    desktop) command -v desktop-file-validate >/dev/null ;;
    appstream) command -v appstreamcli >/dev/null ;;
    *) return 1 ;;
  esac
}

pkg_exists() { command -v pkg-config >/dev/null && pkg-config --exists "$@"; }

is_root() { [ "$(id -u)" = 0 ]; }

sudo_present() { command -v sudo >/dev/null; }

# sudo that can ask for a password on a terminal, or that needs none.
sudo_usable() {
  sudo_present || return 1
  [ -t 0 ] || sudo -n true 2>/dev/null
}

# install PREFIX PACKAGES...: the package manager's own output goes to a log, shown on failure;
# what it is doing is shown as it goes (see progress).
install_packages() {
  local log status
  log=$(mktemp) || return 1
  # Through env, as sudo drops the caller's environment: no question is ever asked. apt's
  # status lines come on standard error (sudo closes any other descriptor), its words go to
  # the log.
  # An apt run by someone else (an unattended upgrade) is waited for, not failed on.
  local apt="$1 env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600"
  {
    $apt update -q 2>&1 >"$log" </dev/null || exit
    $apt install -y -q -o APT::Status-Fd=2 "${@:2}" 2>&1 >>"$log" </dev/null
  } | progress "$log"
  status=${PIPESTATUS[0]}
  [ $status = 0 ] || cat "$log" >&2
  rm -f "$log"
  return $status
}

# progress LOG: reads apt's status lines and shows how far the install is, every
# PROGRESS_EVERY seconds a line, or on a terminal one line rewritten every second, so the
# install is never silent for long; lines that are not apt's status go to LOG.
PROGRESS_EVERY=${PROGRESS_EVERY:-5}
progress() {
  local log=$1 line pending="" got text="updating the package lists" start=$SECONDS last=$SECONDS
  local every=$PROGRESS_EVERY tty="" shown=""
  [ -t 2 ] && tty=yes every=1
  while :; do
    IFS= read -r -t 1 line
    got=$?
    if [ $got -gt 128 ]; then
      pending+=$line  # a timeout: what came of a line so far is kept for the rest of it
    elif [ $got = 0 ] || [ -n "$pending$line" ]; then
      line=$pending$line pending=""
      # dlstatus:FILE:PERCENT:WHAT and pmstatus:PACKAGE[:ARCH]:PERCENT:WHAT
      if [[ $line =~ ^dlstatus:[0-9]+:([0-9]+) ]]; then
        text="downloading, ${BASH_REMATCH[1]}%"
      elif [[ $line =~ ^pmstatus:([^:]+)(:[^:]+)?:([0-9]+)(\.[0-9]*)?: ]]; then
        text="unpacking and setting up, ${BASH_REMATCH[3]}% (${BASH_REMATCH[1]})"
      else
        echo "$line" >>"$log"
      fi
    fi
    [ $got = 0 ] || [ $got -gt 128 ] || break  # the end of apt's output
    if [ $((SECONDS - last)) -ge "$every" ]; then
      last=$SECONDS shown=yes
      local clock
      clock=$(printf '%d:%02d' $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)))
      if [ -n "$tty" ]; then
        printf '\r\033[Ksetup: %s, %s' "$text" "$clock" >&2
      else
        echo "setup: $text, $clock" >&2
      fi
    fi
  done
  if [ "$tty$shown" = yesyes ]; then printf '\r\033[K' >&2; fi
}

say() { echo "setup: $*" >&2; }

words() {  # the descriptions of the named requirements, joined with commas
  local n out=""
  for n in "$@"; do out+="${out:+, }$(describe "$n")"; done
  echo "$out"
}

missing_of() {  # MODE: the requirements this machine lacks, by name
  local needs=$PROGRAM_NEEDS n missing=""
  [ "$1" = web ] && needs="$PROGRAM_NEEDS $WEB_NEEDS"
  [ "$1" = test ] && needs="$PROGRAM_NEEDS $WEB_NEEDS $TEST_NEEDS"
  [ "$1" = ci ] && needs="$CI_NEEDS"
  for n in $needs; do probe "$n" || missing+=" $n"; done
  echo $missing
}

no_install() { [ -n "${HEXORA_NO_INSTALL:-}" ] && [ "$HEXORA_NO_INSTALL" != 0 ]; }

required_of() {  # MODE NAMES...: those the mode cannot do without
  local mode=$1 n out=""
  shift
  for n in "$@"; do
    # SDL2 is optional only for the program: the window's tests need it. Told to install
    # nothing, only the program's build needs are required, and the tests without theirs skip.
    if no_install; then
      [[ " $PROGRAM_NEEDS " == *" $n "* ]] && [[ " $OPTIONAL " != *" $n "* ]] && out+=" $n"
    else
      [ "$mode" = program ] && [[ " $OPTIONAL " == *" $n "* ]] || out+=" $n"
    fi
  done
  echo $out
}

# One set-up at a time: a lock on this script itself, held until the set-up ends, where flock
# is there (util-linux, on every Debian).
one_at_a_time() {
  command -v flock >/dev/null || return 0
  exec 9<"${BASH_SOURCE[0]}" && flock 9
}

# setup_main MODE: the whole set-up; its status is what make sees.
setup_main() {
  local mode=${1:-}
  case $mode in
    program | web | test | ci) ;;
    check)
      local lacking
      lacking=$(missing_of "${2:-test}")
      [ -z "$lacking" ] && return 0
      echo "missing: $(words $lacking)"
      [ -z "$(required_of "${2:-test}" $lacking)" ]
      return
      ;;
    *)
      echo "usage: setup.sh program|web|test|ci|check program|check web|check test|check ci" >&2
      return 2
      ;;
  esac

  one_at_a_time
  local -a missing required
  read -ra missing <<<"$(missing_of "$mode")"
  [ ${#missing[@]} = 0 ] && return 0
  read -ra required <<<"$(required_of "$mode" "${missing[@]}")"

  if no_install; then
    if [ ${#required[@]} = 0 ]; then
      say "$(words "${missing[@]}") not found, and HEXORA_NO_INSTALL says to install nothing:" \
          "building without it; a test that needs it skips"
      return 0
    fi
    say "missing $(words "${required[@]}"), and HEXORA_NO_INSTALL says to install nothing"
    return 1
  fi

  local family
  family=$(package_family)
  if [ -z "$family" ]; then
    if [ ${#required[@]} = 0 ]; then
      say "$(words "${missing[@]}") not found: building without it"
      return 0
    fi
    say "missing $(words "${missing[@]}"); the package names of this system are not known here:" \
        "install them with its package manager, then run make again"
    return 1
  fi

  local -a packages=() p
  local n
  for n in "${missing[@]}"; do read -ra p <<<"$(apt_packages "$n")"; packages+=("${p[@]}"); done
  local prefix=""
  if ! is_root; then
    if sudo_usable; then
      prefix=sudo
    elif [ ${#required[@]} = 0 ]; then
      say "$(words "${missing[@]}") not found, and not root to install ${packages[*]}:" \
          "building without it"
      return 0
    else
      local how="as root with: apt-get install ${packages[*]}"
      sudo_present && how="with: sudo apt-get install ${packages[*]}"
      say "missing $(words "${missing[@]}"); install $how"
      return 1
    fi
  fi

  local purpose="the programs"
  [ "$mode" = web ] && purpose="the browser build"
  [ "$mode" = test ] && purpose="the tests"
  [ "$mode" = ci ] && purpose="CI"
  say "installing ${packages[*]} with ${prefix:+sudo }apt-get, for $purpose: $(words "${missing[@]}")"
  install_packages "$prefix" "${packages[@]}" || { say "apt-get failed; nothing was built"; return 1; }
  local still
  still=$(required_of "$mode" $(missing_of "$mode"))
  [ -z "$still" ] || { say "still missing after the install: $(words $still)"; return 1; }
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  setup_main "$@"
fi
