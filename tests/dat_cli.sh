# SPDX-License-Identifier: MIT
# hexora-dat on the command line: statuses and usage, pack's errors and its all-or-nothing
# write, unpack and pack round trips of the built books, check, and show with and without a
# file. Usage: dat_cli.sh HEXORA_DAT DATA_DIR (the built share/hexora).
set -u
# A cross-build's program starts through its emulator (HEXORA_TEST_EMULATOR, words apart by
# spaces; none in a native build).
read -ra EMULATOR <<<"${HEXORA_TEST_EMULATOR:-}"
DAT=("${EMULATOR[@]}" "$1")
DATA=$2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

# expect STATUS COMMAND...: runs it with its output in $TMP/out and $TMP/err.
expect() {
  local WANT=$1
  shift
  "$@" >"$TMP/out" 2>"$TMP/err"
  local GOT=$?
  [ "$GOT" = "$WANT" ] || fail "$* gave status $GOT, not $WANT: $(head -c 300 "$TMP/err")"
}
has() { grep -qF -- "$2" "$TMP/$1" || fail "$1 lacks \"$2\": $(head -c 300 "$TMP/$1")"; }
empty() { [ ! -s "$TMP/$1" ] || fail "$1 is not empty: $(head -c 300 "$TMP/$1")"; }

# Usage: without a command, on standard error; asked for, on standard output. A usage error is
# one line that says what is wrong and where the help is, status 64, as for the programs.
expect 64 "${DAT[@]}"; has err "usage: hexora-dat pack SOURCE -o FILE"; empty out
for H in --help -h; do expect 0 "${DAT[@]}" $H; has out "usage: hexora-dat pack SOURCE -o FILE"; has out "hexora-dat show [FILE] N"; empty err; done
expect 0 "${DAT[@]}" --version; has out "hexora-dat (Hexora) "; has out "MIT"; empty err
for ARGS in "frobnicate" "pack" "pack a.txt" "pack -o x.dat" "pack a b -o x.dat" "unpack" "check a b" \
            "show" "show 0" "show 65" "show x" "show 1.55" "show 3.7" "show 1.0" "show f.dat 1 2" "-x" "--nonsense"; do
  # shellcheck disable=SC2086
  expect 64 "${DAT[@]}" $ARGS; has err ". Try 'hexora-dat --help'."; empty out
  [ "$(wc -l <"$TMP/err")" = 1 ] || fail "$ARGS: more than one line: $(cat "$TMP/err")"
done
expect 64 "${DAT[@]}" --nonsense; [ "$(cat "$TMP/err")" = "hexora-dat: unknown option '--nonsense'. Try 'hexora-dat --help'." ] ||
  fail "--nonsense: $(cat "$TMP/err")"
expect 64 "${DAT[@]}" show "" 1; has err "Try 'hexora-dat --help'"  # an empty name is no file, not the one found
# The help and the version written whole, or said to fail: a full disk, a closed pipe.
# A pipe that nobody reads: a FIFO opened for writing while this shell held it open for reading,
# then closed on that side.
for H in --help --version; do
  "${DAT[@]}" $H >/dev/full 2>"$TMP/err"
  S=$?; [ $S = 1 ] || fail "$H to /dev/full: status $S"
  has err "hexora-dat: cannot write standard output: No space left on device"
  rm -f "$TMP/pipe"; mkfifo "$TMP/pipe"; exec 4<>"$TMP/pipe" 5>"$TMP/pipe" 4<&-
  "${DAT[@]}" $H >&5 2>"$TMP/err"
  S=$?; exec 5>&-; [ $S = 1 ] || fail "$H into a closed pipe: status $S"
  has err "hexora-dat: cannot write standard output: Broken pipe"
done
expect 1 "${DAT[@]}" check "$TMP/none.dat"; has err "cannot read $TMP/none.dat"

# Only a regular file is read, at once, as the program reads its data file; "-" is standard
# input for every command that reads. A FIFO or a device never makes a command wait.
mkfifo "$TMP/fifo"
ln -s /dev/zero "$TMP/zero.dat"
for ARGS in "check $TMP" "check $TMP/fifo" "check /dev/zero" "unpack /dev/zero" "show /dev/zero 3" \
            "pack $TMP/fifo -o $TMP/x.dat" "pack /dev/zero -o $TMP/x.dat" "pack /dev/urandom -o $TMP/x.dat" \
            "show $TMP/zero.dat 1"; do
  NAME=${ARGS% -o*}; NAME=${NAME#* }; NAME=${NAME% [0-9]}
  # shellcheck disable=SC2086
  expect 1 timeout 10 "${DAT[@]}" $ARGS; has err "hexora-dat: $NAME is not a regular file"
done
[ ! -e "$TMP/x.dat" ] || fail "a pack of no regular file wrote its output"
mkdir "$TMP/fifohere" && mkfifo "$TMP/fifohere/hexora.dat"
(cd "$TMP/fifohere" && exec timeout 10 "${DAT[@]}" show 3) >"$TMP/out" 2>"$TMP/err"
[ $? = 1 ] || fail "show 3 with a FIFO hexora.dat: not status 1"
has err "hexora-dat: ./hexora.dat is not a regular file"
printf 'AA Qian\r\nline\r\n' >"$TMP/one.dat"
expect 0 "${DAT[@]}" show - 1 <"$TMP/one.dat"; [ "$(cat "$TMP/out")" = line ] || fail "show - 1: $(cat "$TMP/out")"
expect 1 "${DAT[@]}" check - <"$TMP/one.dat"; has out "standard input:2: no record for hexagrams 2-64"
expect 0 "${DAT[@]}" unpack - <"$TMP/one.dat"; [ "$(cat "$TMP/out")" = $'%% 1 Qian\nline' ] || fail "unpack -"
expect 0 "${DAT[@]}" pack - -o "$TMP/stdin.dat" < <(printf '%%%% 1 Qian\nline\n')
cmp -s "$TMP/one.dat" "$TMP/stdin.dat" || fail "pack - wrote $(od -c "$TMP/stdin.dat" | head -2)"
expect 1 "${DAT[@]}" pack - -o "$TMP/stdin.dat" < <(printf '%%%% 1 Qian\nx\ty\n'); has err "standard input:2:2: a tab"

# Without a file, show N reads the book that HEXORA_BOOK names, as the program would.
(cd "$TMP" && HEXORA_BOOK=ru exec "${DAT[@]}" show 2) >"$TMP/out" 2>"$TMP/err" || fail "HEXORA_BOOK=ru show 2: $(cat "$TMP/err")"
grep -q "^2\. Кунь" "$TMP/out" || fail "HEXORA_BOOK=ru show 2 did not show the Russian book: $(head -1 "$TMP/out")"
(cd "$TMP" && HEXORA_BOOK="$TMP/one.dat" exec "${DAT[@]}" show 1) >"$TMP/out" 2>"$TMP/err"
[ "$(cat "$TMP/out")" = line ] || fail "HEXORA_BOOK=FILE show 1: $(cat "$TMP/out" "$TMP/err")"
(cd "$TMP" && HEXORA_BOOK=nowhere.dat exec "${DAT[@]}" show 1) >"$TMP/out" 2>"$TMP/err"
[ $? = 1 ] || fail "HEXORA_BOOK of no file: not status 1"
has err "hexora-dat: HEXORA_BOOK: cannot open the book nowhere.dat: No such file or directory"

# In a folder that was removed, show N finds the book as the program does, or says where it
# looked.
mkdir "$TMP/gone"
(cd "$TMP/gone" && rmdir "$TMP/gone" && exec "${DAT[@]}" show 1) >"$TMP/out" 2>"$TMP/err"
[ $? = 0 ] || fail "show 1 in a removed folder: $(cat "$TMP/err")"
mkdir "$TMP/gone" "$TMP/alone" && cp "$1" "$TMP/alone/hexora-dat"
(cd "$TMP/gone" && rmdir "$TMP/gone" && exec "${EMULATOR[@]}" "$TMP/alone/hexora-dat" show 1) >"$TMP/out" 2>"$TMP/err"
[ $? = 1 ] || fail "show 1 in a removed folder without a book: not status 1"
has err "hexora-dat: no hexora.dat in the current folder (No such file or directory)"

# Nothing larger than any book is held: a source or a data file over 1 MiB is refused at once,
# and standard input is read no further than that.
head -c 1048577 /dev/zero >"$TMP/large.txt"
for ARGS in "pack $TMP/large.txt -o $TMP/x.dat" "unpack $TMP/large.txt"; do
  # shellcheck disable=SC2086
  expect 1 "${DAT[@]}" $ARGS; has err "$TMP/large.txt holds more than 1048576 bytes, more than any book"
done
[ ! -e "$TMP/x.dat" ] || fail "a pack of a source too large wrote its output"
for ARGS in "pack - -o $TMP/x.dat" "unpack -" "check -" "show - 1"; do
  # shellcheck disable=SC2086
  expect 1 "${DAT[@]}" $ARGS </dev/zero; has err "standard input holds more than 1048576 bytes"
done
expect 1 "${DAT[@]}" pack - -o "$TMP/x.dat" < <(head -c 1048576 /dev/zero | tr '\0' '\n'); has err "no record"

# The header's number in one form: decimal, no leading zero, a space or the line's end after it.
printf '%%%% 0x10 x\n%%%% 6.4 x\n%%%% 12abc\n%%%% 0001 x\n%%%% 7 Shi\n' >"$TMP/forms.txt"
expect 1 "${DAT[@]}" pack "$TMP/forms.txt" -o "$TMP/x.dat"
for F in '1:4: hexagram number "0x10"' '2:4: hexagram number "6.4"' '3:4: hexagram number "12abc"' \
         '4:4: hexagram number "0001"'; do
  has err "$TMP/forms.txt:$F is not one of 0 to 64 in decimal"
done
has err "4 errors"
expect 64 "${DAT[@]}" show "$TMP/one.dat" 01; expect 64 "${DAT[@]}" show "$TMP/one.dat" " 1"; expect 64 "${DAT[@]}" show "$TMP/one.dat" +1

# A source in UTF-16 or UTF-32 is named as such, once.
printf '%%%% 1 Qian\nline\n' | iconv -t UTF-16 >"$TMP/wide.txt"
expect 1 "${DAT[@]}" pack "$TMP/wide.txt" -o "$TMP/x.dat"
has err "$TMP/wide.txt:1: the source is UTF-16LE text: a source is UTF-8"
[ "$(grep -c "wide.txt:[0-9]" "$TMP/err")" = 1 ] || fail "UTF-16: more than one error: $(cat "$TMP/err")"
expect 1 "${DAT[@]}" pack - -o "$TMP/x.dat" < <(printf '%%%% 1 Qian\n' | iconv -t UTF-32BE)
has err "standard input:1: the source is UTF-32BE text"

# pack: every error with its file and line, nothing written, an old file left as it was.
printf '# a book\n%%%% 1 Qian\nfine\n%%%% 2 Kun\nbad \342\200\224 dash\n%%%% 70\n' >"$TMP/bad.txt"
expect 1 "${DAT[@]}" pack "$TMP/bad.txt" -o "$TMP/new.dat"
has err "$TMP/bad.txt:5:5: U+2014 — is not in the font"
has err "$TMP/bad.txt:6:4: hexagram number \"70\" is not one of 0 to 64"
[ ! -e "$TMP/new.dat" ] || fail "a failed pack wrote its file"
printf 'old' >"$TMP/old.dat"
expect 1 "${DAT[@]}" pack "$TMP/bad.txt" -o "$TMP/old.dat"
[ "$(cat "$TMP/old.dat")" = old ] || fail "a failed pack changed the old file"
[ "$(ls -A "$TMP" | grep -c '^\.')" = 0 ] || fail "a temporary file was left: $(ls -A "$TMP")"

# pack: the new file replaces the old whole, with the mode the umask gives.
printf '%%%% 1 Qian\nline\n' >"$TMP/good.txt"
(umask 022 && "${DAT[@]}" pack "$TMP/good.txt" -o "$TMP/old.dat") || fail "pack of a good source failed"
printf 'AA Qian\r\nline\r\n' | cmp -s - "$TMP/old.dat" || fail "packed bytes: $(od -An -c "$TMP/old.dat")"
[ "$(stat -c %a "$TMP/old.dat")" = 644 ] || fail "mode $(stat -c %a "$TMP/old.dat"), not 644"
expect 0 "${DAT[@]}" pack -o "$TMP/other.dat" "$TMP/good.txt"; cmp -s "$TMP/old.dat" "$TMP/other.dat" || fail "-o first"
expect 1 "${DAT[@]}" pack "$TMP/good.txt" -o "$TMP/no/such/dir/x.dat"; has err "cannot write in $TMP/no/such/dir"
expect 1 "${DAT[@]}" pack "$TMP/missing.txt" -o "$TMP/x.dat"; has err "cannot read $TMP/missing.txt"

# The built books: clean, and unpack then pack gives the same bytes.
for BOOK in "$DATA/hexora.dat" "$DATA/ru/hexora.dat"; do
  expect 0 "${DAT[@]}" check "$BOOK"; has out "no problems: 64 records"
  expect 0 "${DAT[@]}" unpack "$BOOK"; empty err
  cp "$TMP/out" "$TMP/book.txt"
  expect 0 "${DAT[@]}" pack "$TMP/book.txt" -o "$TMP/book.dat"
  cmp -s "$BOOK" "$TMP/book.dat" || fail "unpack and pack of $BOOK changed it"
  if [ -e "${BOOK%.dat}.lin" ]; then
    "${DAT[@]}" check "$BOOK" | grep -qE "lin: no problems: (390 records, every line text|4 records, the book's words without)" ||
      fail "check of ${BOOK%.dat}.lin: $("${DAT[@]}" check "$BOOK")"
    cmp -s "${BOOK%.dat}.lin" "$TMP/book.lin" || fail "unpack and pack of ${BOOK%.dat}.lin changed it"
  fi
  rm -f "$TMP/book.lin"
done

# check: each problem on standard output with the file and line; status 1.
printf 'AA\r\nok\r\nAA\r\nagain\r\nBS\r\nx\r\n' >"$TMP/broken.dat"
expect 1 "${DAT[@]}" check "$TMP/broken.dat"
has out "$TMP/broken.dat:3: hexagram 1 again (first at line 1): this record is never shown"
has out "$TMP/broken.dat:5: count byte 53h asks for 19 lines"
has out "hexagrams 2-64 show \"■■■ FATAL ■■■ Error in database file\""
has out "$TMP/broken.dat: 2 problems"

# unpack of a file that would not come back: the source all the same, the reasons, status 1.
printf 'AA Qian\nline\n' >"$TMP/lf.dat"
expect 1 "${DAT[@]}" unpack "$TMP/lf.dat"
[ "$(cat "$TMP/out")" = "$(printf '%%%% 1 Qian\nline')" ] || fail "unpack wrote $(cat "$TMP/out")"
has err "$TMP/lf.dat:1: 2 lines end in LF without CR"

# show: the screen's rows in UTF-8, or the program's message with status 1.
expect 0 "${DAT[@]}" show "$DATA/hexora.dat" 1
[ "$(sed -n 1p "$TMP/out")" = "1. Qian - The Creative Force" ] || fail "show 1: $(head -1 "$TMP/out")"
sed -n 4p "$TMP/out" | grep -q '^  ▄▄▄▄▄▄▄▄' || fail "show 1, row 4: $(sed -n 4p "$TMP/out")"
expect 0 "${DAT[@]}" show "$DATA/ru/hexora.dat" 2; has out "2. Кунь"
expect 1 "${DAT[@]}" show "$TMP/broken.dat" 2
[ "$(cat "$TMP/out")" = "■■■ FATAL ■■■ Error in database file" ] || fail "show of a damaged file: $(cat "$TMP/out")"
expect 1 "${DAT[@]}" show "$TMP/old.dat" 64; [ "$(cat "$TMP/out")" = "No interpretation found" ] || fail "missing"
printf 'AB\r\nab\0cd\r\n\001\r\n' >"$TMP/nul.dat"
expect 0 "${DAT[@]}" show "$TMP/nul.dat" 1
[ "$(cat "$TMP/out")" = "$(printf 'ab\n☺')" ] || fail "show stops a row at its NUL: $(cat "$TMP/out")"

# show N: the file where the program finds it: here in any letter case, else the installed one.
mkdir "$TMP/here" && cp "$TMP/old.dat" "$TMP/here/HEXORA.DAT"
(cd "$TMP/here" && "${DAT[@]}" show 1 >"$TMP/out" 2>"$TMP/err") || fail "show 1 with HEXORA.DAT here"
[ "$(cat "$TMP/out")" = line ] || fail "show 1 did not read HEXORA.DAT here: $(cat "$TMP/out")"
mkdir "$TMP/elsewhere"
(cd "$TMP/elsewhere" && "${DAT[@]}" show 1 >"$TMP/out" 2>"$TMP/err") || fail "show 1 from a folder without data"
"${DAT[@]}" show "$DATA/hexora.dat" 1 | cmp -s - "$TMP/out" || fail "show 1 did not find the data beside bin/"


# The line file beside the data file: pack writes it where the source has line records, and
# leaves the data file as it would be without them; unpack, check and show N.P read it.
printf '%%%% 0.1\nMoving lines:\n%%%% 1 Qian\nline\n%%%% 1.3\nNine in the third place:\nsecond row\n' >"$TMP/lines.txt"
mkdir "$TMP/lines"
expect 0 "${DAT[@]}" pack "$TMP/lines.txt" -o "$TMP/lines/HEXORA.DAT"
cmp -s "$TMP/one.dat" "$TMP/lines/HEXORA.DAT" || fail "line records changed the data file"
printf '@AA\r\nMoving lines:\r\nACB\r\nNine in the third place:\r\nsecond row\r\n' | cmp -s - "$TMP/lines/HEXORA.LIN" ||
  fail "the line file: $(od -c "$TMP/lines/HEXORA.LIN" | head -3)"
expect 0 "${DAT[@]}" unpack "$TMP/lines/HEXORA.DAT"; empty err
[ "$(cat "$TMP/out")" = "$(printf '%%%% 0.1\nMoving lines:\n%%%% 1 Qian\nline\n%%%% 1.3\nNine in the third place:\nsecond row')" ] ||
  fail "unpack with a line file: $(cat "$TMP/out")"
expect 0 "${DAT[@]}" show "$TMP/lines/HEXORA.DAT" 1.3
[ "$(cat "$TMP/out")" = "$(printf 'Nine in the third place:\nsecond row')" ] || fail "show 1.3: $(cat "$TMP/out")"
expect 1 "${DAT[@]}" show "$TMP/lines/HEXORA.DAT" 1.4; [ "$(cat "$TMP/out")" = "No line texts found" ] || fail "show 1.4"
expect 1 "${DAT[@]}" show "$TMP/one.dat" 1.3; has err "no line file $TMP/one.lin beside $TMP/one.dat"
expect 1 "${DAT[@]}" show - 1.3 <"$TMP/one.dat"; has err "standard input has no line file beside it"
(cd "$TMP/lines" && "${DAT[@]}" show 1.3 >"$TMP/out" 2>"$TMP/err") || fail "show 1.3 beside HEXORA.DAT here: $(cat "$TMP/err")"
expect 1 "${DAT[@]}" check "$TMP/lines/HEXORA.DAT"
has out "$TMP/lines/HEXORA.DAT:2: no record for hexagrams 2-64"
has out "$TMP/lines/HEXORA.LIN:5: 388 of the book's 390 records missing: 0.2, 0.3, 0.4, 1.1, 1.2, 1.4"
expect 1 "${DAT[@]}" check "$TMP/one.dat"; ! grep -q "lin" "$TMP/out" || fail "check of a book without a line file: $(cat "$TMP/out")"
# A line file needs a data file to stand beside: standard output is none.
expect 1 "${DAT[@]}" pack "$TMP/lines.txt" -o -; has err "is no file to have one beside it"; empty out
expect 1 "${DAT[@]}" pack "$TMP/lines.txt" -o /dev/null; has err "is no file to have one beside it"
printf '%%%% 1 Qian\nline\n%%%% 1.1\nfirst\n%%%% 1.1\nagain\n' >"$TMP/twice.txt"
expect 1 "${DAT[@]}" pack "$TMP/twice.txt" -o "$TMP/twice.dat"; has err "$TMP/twice.txt:5: line record 1.1 again"
[ ! -e "$TMP/twice.dat" ] && [ ! -e "$TMP/twice.lin" ] || fail "a failed pack wrote a file"
# A line file that would not come back: the source all the same, the reasons by its name.
printf 'AAA\nlf\r\n' >"$TMP/lines/HEXORA.LIN"
expect 1 "${DAT[@]}" unpack "$TMP/lines/HEXORA.DAT"; has err "$TMP/lines/HEXORA.LIN:1: 1 line ends in LF without CR"

# Names in messages with their control bytes escaped, as ls -b shows them: a name cannot set
# the terminal's title, in a message about it or in a report of its lines.
mkdir "$TMP/names"
TITLED=$TMP/names/$(printf 'a\033]2;x\a.dat')
expect 1 "${DAT[@]}" check "$TITLED"; has err 'a\033]2;x\a.dat: No such file'
printf 'AA Qian\r\nline\r\n' >"$TITLED"
expect 1 "${DAT[@]}" check "$TITLED"; has out 'a\033]2;x\a.dat:2: no record for hexagrams 2-64'
printf '%%%% 70\n' >"$TMP/names/bad.txt"
expect 1 "${DAT[@]}" pack "$TMP/names/bad.txt" -o "$TITLED"; has err 'a\033]2;x\a.dat not written'
for F in out err; do
  ! grep -q "$(printf '\033')" "$TMP/$F" || fail "a raw ESC in hexora-dat's standard $F"
done
exit $FAILED
