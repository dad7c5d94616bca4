# SPDX-License-Identifier: MIT
# hexora-dat's outputs: what pack writes to for each kind of target, what it refuses to write
# over, writes that fail (a full device, a full disk, a closed descriptor, a closed pipe), a
# signal in the middle of a pack, and the memory that check and show need on a huge file.
# Devices and a small disk are made in a private mount namespace, so nothing of the machine's
# own is touched. Usage: dat_outputs.sh HEXORA_DAT DATA_DIR [SANITIZER]
set -u
if [ -z "${DAT_OUTPUTS_PRIVATE:-}" ] && command -v unshare >/dev/null &&
   unshare -m --propagation private true 2>/dev/null; then
  DAT_OUTPUTS_PRIVATE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
# A cross-build's program starts through its emulator (HEXORA_TEST_EMULATOR, words apart by
# spaces; none in a native build).
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"
DAT=("${EMULATOR[@]}" "$(realpath "$1")")
BOOK=$(realpath "$2")/hexora.dat
SANITIZER=${3:-}
TMP=$(mktemp -d)
trap 'umount -q "$TMP/dev" "$TMP/small" 2>/dev/null; rm -rf "$TMP"' EXIT
cd "$TMP" || exit 1
umask 022
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
skip() { echo "skipped: $*"; }

# expect STATUS COMMAND...: runs it with its output in out and err.
expect() {
  local WANT=$1
  shift
  "$@" >out 2>err
  local GOT=$?
  [ "$GOT" = "$WANT" ] || fail "$* gave status $GOT, not $WANT: $(head -c 300 err)"
}
has() { grep -qF -- "$2" "$1" || fail "$1 lacks \"$2\": $(head -c 300 "$1")"; }
kind() { stat -c %F "$1" 2>/dev/null; }
no_temporary() {  # DIR: pack's temporary files are all gone
  local LEFT
  LEFT=$(find "$1" -mindepth 1 -maxdepth 1 -name '.*' | head -3)
  [ -z "$LEFT" ] || fail "temporary files left: $LEFT"
}

printf '%%%% 1 Qian\nline\n' >good.txt
printf 'AA Qian\r\nline\r\n' >good.dat  # what pack makes of good.txt

DEVICES=
if [ -n "${DAT_OUTPUTS_PRIVATE:-}" ] && mkdir dev small &&
   mount -t tmpfs -o size=1m tmpfs dev && mount -t tmpfs -o size=16k tmpfs small &&
   mknod dev/null c 1 3 && mknod dev/full c 1 7; then
  DEVICES=yes
else
  skip "no private mount namespace (not root?): the device and full-disk rows"
fi

# pack -o TARGET for each kind of target: a regular or missing file is replaced whole through
# a temporary file beside it; a link, the file it names; anything else is written directly,
# never created or renamed over.
if [ -n "$DEVICES" ]; then
  expect 0 "${DAT[@]}" pack good.txt -o dev/null
  [ "$(kind dev/null)" = "character special file" ] || fail "pack -o a null device made it a $(kind dev/null)"
  expect 1 "${DAT[@]}" pack good.txt -o dev/full; has err "No space left on device"
  [ "$(kind dev/full)" = "character special file" ] || fail "pack -o a full device made it a $(kind dev/full)"
  no_temporary dev
fi
echo old >real.dat && ln -s real.dat link.dat
expect 0 "${DAT[@]}" pack good.txt -o link.dat
[ -L link.dat ] || fail "pack -o a link replaced the link"
cmp -s good.dat real.dat || fail "pack -o a link did not write the file it names"
ln -s made.dat dangling.dat
expect 0 "${DAT[@]}" pack good.txt -o dangling.dat
[ -L dangling.dat ] && cmp -s good.dat made.dat || fail "pack -o a dangling link did not make the file it names"
mkfifo pipe.dat
timeout 10 cat pipe.dat >from_pipe &  # no writer ever comes when the FIFO is renamed over
expect 0 "${DAT[@]}" pack good.txt -o pipe.dat
wait
[ -p pipe.dat ] || fail "pack -o a FIFO made it a $(kind pipe.dat)"
cmp -s good.dat from_pipe || fail "the FIFO's reader got $(od -c from_pipe | head -2)"
expect 0 "${DAT[@]}" pack good.txt -o -
cmp -s good.dat out || fail "pack -o - wrote $(od -c out | head -2)"
[ ! -e ./- ] || fail "pack -o - made a file named -"
# /dev/stdout names standard output by a link of /proc: a pipe is written into, a file
# redirected to is replaced as any file.
"${DAT[@]}" pack good.txt -o /dev/stdout 2>err | cat >piped
[ "${PIPESTATUS[0]}" = 0 ] || fail "pack -o /dev/stdout into a pipe: $(head -c 300 err)"
cmp -s good.dat piped || fail "pack -o /dev/stdout into a pipe wrote $(od -c piped | head -2)"
expect 0 "${DAT[@]}" pack good.txt -o /dev/stdout
cmp -s good.dat out || fail "pack -o /dev/stdout into a file wrote $(od -c out | head -2)"
echo old >private.dat && chmod 600 private.dat
expect 0 "${DAT[@]}" pack good.txt -o private.dat
[ "$(stat -c %a private.dat)" = 600 ] || fail "pack changed the mode 600 to $(stat -c %a private.dat)"
no_temporary .

# A signal in the middle of a pack: the temporary file goes, the old file stays, and the run
# ends by the signal. strace delivers it as the first write, the temporary file's, returns:
# each kind that ends a run (sent, a fault's, a real-time one).
# Under an emulator, a fault's signal is the emulator's own (it takes one for a fault of the code
# it runs, and stops), and so are the first real-time ones (sent to it, they end it and never
# reach the program): those two rows are left out.
SIGNALS="INT TERM HUP QUIT ALRM USR1 USR2 PIPE XCPU VTALRM PROF"
if [ ${#EMULATOR[@]} = 0 ]; then
  SIGNALS+=" SEGV $(($(kill -l RTMIN) + 1))"
else
  skip "under an emulator: the rows of a fault's signal and a real-time one"
fi
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  for SIG in $SIGNALS; do
    echo old >signalled.dat
    {  # the shell's word on the signalled run goes with its standard error
      (ulimit -c 0 && exec strace -f -o /dev/null -e trace=write -e "inject=write:signal=$SIG:when=1" \
        "${DAT[@]}" pack good.txt -o signalled.dat) 2>err
      STATUS=$?
    } 2>/dev/null
    [ "$(cat signalled.dat)" = old ] || fail "SIG$SIG in a pack changed the old file"
    [ "$STATUS" -gt 128 ] || fail "SIG$SIG in a pack: status $STATUS, not ended by the signal"
    no_temporary .
    rm -f .signalled.dat.*
  done
else
  skip "strace cannot trace here: the signal rows"
fi

# A write past the file size limit fails as any write does: said, the old file kept, and no
# temporary file left.
"${DAT[@]}" unpack "$BOOK" >book.txt
echo old >limited.dat
(ulimit -f 8 && exec "${DAT[@]}" pack book.txt -o limited.dat) >out 2>err
[ $? = 1 ] || fail "pack past the file size limit: not status 1"
has err "cannot write limited.dat: File too large"
[ "$(cat limited.dat)" = old ] || fail "pack past the file size limit changed the old file"
no_temporary .

# A target whose name is as long as a name may be: its temporary file has a shorter one.
LONG=$(printf 'n%.0s' $(seq 251)).dat
expect 0 "${DAT[@]}" pack good.txt -o "$LONG"
cmp -s good.dat "$LONG" || fail "pack -o a name of 255 bytes"
no_temporary .
rm -f "$LONG"

# The target's rights, as cp keeps them: a file without write permission is not replaced but
# by root, and a file replaced keeps its owner, group and mode.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  NOBODY=$(id -u nobody); NOGROUP=$(id -g nobody)
  chmod 755 . && mkdir shared && chmod 1777 shared
  as_nobody() { setpriv --reuid="$NOBODY" --regid="$NOGROUP" --clear-groups "$@"; }
  echo old >shared/ro.dat && chown "$NOBODY:$NOGROUP" shared/ro.dat && chmod 444 shared/ro.dat
  as_nobody "${DAT[@]}" pack good.txt -o shared/ro.dat >out 2>err
  [ $? = 1 ] || fail "an ordinary user's pack -o a file of mode 444: not status 1"
  has err "cannot write shared/ro.dat: Permission denied"
  [ "$(cat shared/ro.dat)" = old ] || fail "an ordinary user's pack replaced a file of mode 444"
  echo old >shared/roots.dat && chmod 644 shared/roots.dat
  as_nobody "${DAT[@]}" pack good.txt -o shared/roots.dat >out 2>err
  [ $? = 1 ] && [ "$(cat shared/roots.dat)" = old ] || fail "an ordinary user's pack replaced root's file"
  has err "cannot write shared/roots.dat: Permission denied"
  as_nobody "${DAT[@]}" pack good.txt -o shared/mine.dat >out 2>err || fail "an ordinary user's pack: $(cat err)"
  [ "$(stat -c %u shared/mine.dat)" = "$NOBODY" ] || fail "an ordinary user's new file is not theirs"
  no_temporary shared
  expect 0 "${DAT[@]}" pack good.txt -o shared/ro.dat
  cmp -s good.dat shared/ro.dat || fail "root's pack -o a file of mode 444 did not write it"
  [ "$(stat -c %u:%g:%a shared/ro.dat)" = "$NOBODY:$NOGROUP:444" ] ||
    fail "root's pack changed another user's file to $(stat -c %u:%g:%a shared/ro.dat)"
  echo old >shared/theirs.dat && chown "$NOBODY:$NOGROUP" shared/theirs.dat && chmod 4755 shared/theirs.dat
  expect 0 "${DAT[@]}" pack good.txt -o shared/theirs.dat
  [ "$(stat -c %u:%g:%a shared/theirs.dat)" = "$NOBODY:$NOGROUP:4755" ] ||
    fail "root's pack gave another user's file $(stat -c %u:%g:%a shared/theirs.dat)"
  no_temporary shared
else
  skip "not root, or no setpriv: the rows of a target's rights"
fi

# pack never writes over its own source, by any name.
for OUT in mine.txt hard.txt soft.txt; do
  rm -f mine.txt hard.txt soft.txt
  cp good.txt mine.txt && ln mine.txt hard.txt && ln -s mine.txt soft.txt
  expect 1 "${DAT[@]}" pack mine.txt -o $OUT; has err "is the source"
  cmp -s good.txt mine.txt || fail "pack mine.txt -o $OUT changed the source"
done

# pack of a source without a record is an error, and nothing is written.
printf '\357\273\277' >bom.txt
printf '# only a note\n\n' >note.txt
for SOURCE in bom.txt note.txt; do
  expect 1 "${DAT[@]}" pack $SOURCE -o empty.dat; has err "no record"
  [ ! -e empty.dat ] || fail "pack of $SOURCE wrote a book"
done

# Every write is checked: standard output that cannot take the output is an error, said once;
# a closed pipe ends quietly.
for CMD in "unpack $BOOK" "check $BOOK" "show $BOOK 1"; do
  # shellcheck disable=SC2086
  "${DAT[@]}" $CMD >&- 2>err
  [ $? = 1 ] || fail "$CMD with standard output closed: status not 1"
  has err "hexora-dat: cannot write standard output: Bad file descriptor"
  if [ -n "$DEVICES" ]; then
    # shellcheck disable=SC2086
    "${DAT[@]}" $CMD >dev/full 2>err
    [ $? = 1 ] || fail "$CMD to a full device: status not 1"
    has err "hexora-dat: cannot write standard output: No space left on device"
  fi
done
if [ -n "$DEVICES" ]; then
  "${DAT[@]}" unpack "$BOOK" >small/book.txt 2>err
  [ $? = 1 ] || fail "unpack to a full disk: status not 1"
  has err "No space left on device"
  rm -f small/book.txt
  "${DAT[@]}" pack book.txt -o small/book.dat 2>err
  [ $? = 1 ] || fail "pack to a full disk: status not 1"
  [ ! -e small/book.dat ] || fail "pack to a full disk left a part of the book"
  no_temporary small
fi
"${DAT[@]}" unpack "$BOOK" 2>err | head -c 10 >/dev/null
[ ! -s err ] || fail "a closed pipe was not quiet: $(cat err)"

# check and show read the file as a stream: a 2 GB file needs no more memory than a small one.
# The sanitizers reserve terabytes of address space, and an emulator maps more than the limit
# for itself, so a limit on it cannot apply to them.
if [ -z "$SANITIZER" ] && [ ${#EMULATOR[@]} = 0 ]; then
  truncate -s 2G huge.dat
  (ulimit -v 262144 && exec "${DAT[@]}" check huge.dat) >out 2>err
  [ $? = 1 ] || fail "check of a 2 GB file in 256 MB: $(head -c 300 err)"
  has out "the file ends inside a header line"
  (ulimit -v 262144 && exec "${DAT[@]}" show huge.dat 1) >out 2>err
  [ $? = 1 ] || fail "show of a 2 GB file in 256 MB: $(head -c 300 err)"
  has out "No interpretation found"
elif [ -n "$SANITIZER" ]; then
  skip "the memory rows under the $SANITIZER sanitizer"
else
  skip "the memory rows under an emulator"
fi

exit $FAILED
