#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's two commands, exactly as a newcomer types them, in a fresh minimal Debian root:
#   debian_root.sh [SUITE [DIR]]     SUITE: trixie (the default), bookworm, ...
# It makes the root with debootstrap (minbase, with make, git and ca-certificates) from the
# Debian mirror this machine's apt uses, clones this checkout's HEAD into it, then runs
# `make run` with seven keys typed once the program runs, and `make test` with no standard
# input; with FUZZ_SECONDS set, then `make fuzz SECONDS=$FUZZ_SECONDS`, every fuzz target for
# that long; with PACKAGE set, then the Debian package, built twice, compared, linted and
# installed (.ci/debian_package.sh). The settings this machine's apt and TLS clients need to
# reach the registries (proxy, certificate authorities) are passed into the root as this
# machine has them: a user's own machine has its own. Each step's time, and the root's packages and size, are printed.
# A DIR given is kept for a look inside; otherwise the root is made in /var/tmp and removed.
# Status 77, with the reason, where no root can be made here (not root, no debootstrap, no
# mounts); any other failure is 1.
set -uo pipefail
SUITE=${1:-trixie}
SRC=$(cd "$(dirname "$0")/.." && pwd)
KEEP=${2:+yes}
ROOT=${2:-}
MOUNTS=()

say() { echo "root: $*"; }
skip() { say "skipped: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "making a root and entering it needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
command -v chroot >/dev/null || skip "chroot is not installed"

# The Debian mirror that this machine's apt reads its own release from.
host_mirror() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(LABEL)' 'Created-By: Packages' 2>/dev/null |
    awk -v r="$codename" '$2 == r && $3 == "Debian" { sub("/$", "", $1); print $1; exit }'
}
MIRROR=${MIRROR:-$(host_mirror)}
MIRROR=${MIRROR:-http://deb.debian.org/debian}

# Every process whose root is the new root (a server a test left), then the mounts, innermost
# first. The root is removed only when nothing is mounted in it any more.
cleanup() {
  [ -n "$ROOT" ] || return
  local pid
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$ROOT" ] && kill -9 "${pid#/proc/}" 2>/dev/null
  done
  local i
  for ((i = ${#MOUNTS[@]} - 1; i >= 0; i--)); do
    umount "${MOUNTS[i]}" 2>/dev/null || umount -l "${MOUNTS[i]}" 2>/dev/null ||
      say "could not unmount ${MOUNTS[i]}"
  done
  if [ -z "$KEEP" ]; then
    if grep -q " $ROOT/" /proc/mounts; then
      say "$ROOT still has mounts: left in place"
    else
      rm -rf --one-file-system "$ROOT"
    fi
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "$ROOT" ]; then
  ROOT=$(mktemp -d /var/tmp/hexora-root.XXXXXX) || exit 1
fi
# Open to every user, as / is: the tests run some cases as another user inside the root.
mkdir -p "$ROOT" && chmod 755 "$ROOT" && ROOT=$(cd "$ROOT" && pwd)
[ -z "$(ls -A "$ROOT")" ] || { say "$ROOT is not empty"; exit 1; }

mount_in() {  # mount_in TARGET MOUNT-ARGUMENTS...
  mkdir -p "$ROOT/$1"
  mount "${@:2}" "$ROOT/$1" || return 1
  MOUNTS+=("$ROOT/$1")
}

elapsed() { echo $(($(date +%s) - $1)); }

START=$(date +%s)
say "debootstrap --variant=minbase --include=make,git,ca-certificates $SUITE from $MIRROR"
debootstrap --variant=minbase --include=make,git,ca-certificates "$SUITE" "$ROOT" "$MIRROR" \
  >"$ROOT.debootstrap.log" 2>&1 || { tail -20 "$ROOT.debootstrap.log"; say "debootstrap failed"; exit 1; }
rm -f "$ROOT.debootstrap.log"
say "the root made in $(elapsed "$START") s: $(du -sxm "$ROOT" | cut -f1) MB"

# The kernel's file systems and the devices (ptys, shared memory) that the tests use.
mount_in proc -t proc proc || skip "cannot mount in $ROOT (a container without the right?)"
mount_in sys --bind /sys || exit 1
mount_in dev --bind /dev || exit 1
mount_in dev/pts --bind /dev/pts || exit 1
if mountpoint -q /dev/shm; then mount_in dev/shm --bind /dev/shm || exit 1; fi

# This machine's way to the registries: apt's proxy and certificate settings, and the
# certificate authorities it adds to the system's.
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|(http|https|ftp)::(Proxy|CaInfo|Verify-Peer|Verify-Host|SslCert|SslKey))' \
  >"$ROOT/etc/apt/apt.conf.d/99host-access"
if [ -d /usr/local/share/ca-certificates ] && [ -n "$(ls -A /usr/local/share/ca-certificates)" ]; then
  cp -a /usr/local/share/ca-certificates/. "$ROOT/usr/local/share/ca-certificates/"
  chroot "$ROOT" update-ca-certificates >/dev/null 2>&1 || say "update-ca-certificates failed"
fi
ENV=(HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY NODE_EXTRA_CA_CERTS \
         SSL_CERT_FILE SSL_CERT_DIR CURL_CA_BUNDLE GIT_SSL_CAINFO; do
  [ -n "${!v:-}" ] || continue
  # A certificate file is passed only where the root has it.
  case $v in *CERT* | *CA*) [ -e "$ROOT${!v}" ] || continue ;; esac
  ENV+=("$v=${!v}")
done

in_root() { chroot "$ROOT" /usr/bin/env -i "${ENV[@]}" bash -c "cd /root/hexora && $1"; }

git clone -q "$SRC" "$ROOT/root/hexora" && git -C "$ROOT/root/hexora" checkout -q "$(git -C "$SRC" rev-parse HEAD)" ||
  { say "cannot clone $SRC"; exit 1; }

packages() { chroot "$ROOT" dpkg-query -f '.\n' -W | wc -l; }
sizes() {
  echo "$(packages) packages, $(du -sxm "$ROOT" | cut -f1) MB in all, of which apt's downloads" \
    "$(du -sm "$ROOT/var/cache/apt/archives" | cut -f1) MB and the build trees" \
    "$(du -scm "$ROOT"/root/hexora/build* 2>/dev/null | tail -1 | cut -f1) MB"
}
say "$(sizes)"

# make run: the keys are typed once the program runs (its prompt stays in its buffer until it
# ends, as standard output is no terminal), as a person would, a third of a second apart;
# without a terminal the program prints the hexagram's number.
program_runs() {
  local pid
  for pid in /proc/[0-9]*; do
    [ "$(cat "$pid/comm" 2>/dev/null)" = hexora ] && [ "$(readlink "$pid/root")" = "$ROOT" ] && return 0
  done
  return 1
}
OUT=$(mktemp) KEYS=$(mktemp -u)
mkfifo "$KEYS"
START=$(date +%s)
say "make run"
in_root "make run" <"$KEYS" > >(tee "$OUT") 2>&1 &
RUN=$!
exec 3>"$KEYS"
STARTED=
until program_runs; do
  kill -0 $RUN 2>/dev/null || break
  sleep 0.2
done
program_runs && STARTED=$(elapsed "$START")
sleep 1
# In a subshell: a key after the program's end meets no reader, and SIGPIPE ends only that.
(for _ in 1 2 3 4 5 6 7; do printf k; sleep 0.3; done) >&3 2>/dev/null || true
exec 3>&-
wait $RUN
RUN_STATUS=$?
rm -f "$KEYS"
sleep 0.5  # tee's last lines
if [ -z "$STARTED" ] || ! grep -q 'Please press for six times any key' "$OUT" ||
   ! grep -qE 'Remember, please, result : [0-9]+' "$OUT"; then
  rm -f "$OUT"
  say "make run did not reach a consultation"
  exit 1
fi
rm -f "$OUT"
BUILT=$(find "$ROOT/root/hexora/build" -name '*.o' -path '*/build/tests/*' -o -name '*.o' -path '*/build/bench/*' -o \
  -name '*.o' -path '*/build/fuzz/*' | head -3)
[ -z "$BUILT" ] || { say "make run built what only the tests need: $BUILT"; exit 1; }
# Status 2 is the program's own, as it has no terminal to draw on, which make reports as its error.
[ $RUN_STATUS = 0 ] || say "make's status $RUN_STATUS: the program's, which found no terminal for its screen"
say "make run started the program after $STARTED s, and it cast a hexagram; $(sizes)"

START=$(date +%s)
say "make test"
in_root "make test" </dev/null || { say "make test failed after $(elapsed "$START") s"; exit 1; }
say "make test passed in $(elapsed "$START") s; $(sizes)"

if [ -n "${FUZZ_SECONDS:-}" ]; then
  START=$(date +%s)
  say "make fuzz SECONDS=$FUZZ_SECONDS"
  in_root "make fuzz SECONDS=$FUZZ_SECONDS" </dev/null || { say "make fuzz failed after $(elapsed "$START") s"; exit 1; }
  say "make fuzz passed in $(elapsed "$START") s"
fi

if [ -n "${PACKAGE:-}" ]; then
  START=$(date +%s)
  say "the Debian package"
  in_root "bash .ci/debian_package.sh" </dev/null || { say "the Debian package failed after $(elapsed "$START") s"; exit 1; }
  say "the Debian package passed in $(elapsed "$START") s; $(sizes)"
fi
