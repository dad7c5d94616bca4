# hexora-dat on the command line: statuses and usage, pack's errors and its all-or-nothing
# write, unpack and pack round trips of the built books, check, and show with and without a
# file. Usage: dat_cli.sh HEXORA_DAT DATA_DIR (the built share/hexora).
set -u
DAT=$1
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

# Usage: on standard error; 2 for a usage error, 0 when asked for.
expect 2 "$DAT"; has err "usage: hexora-dat pack SOURCE -o FILE"; empty out
expect 0 "$DAT" --help; has err "hexora-dat show [FILE] N"; empty out
for ARGS in "frobnicate" "pack" "pack a.txt" "pack -o x.dat" "pack a b -o x.dat" "unpack" "check a b" \
            "show" "show 0" "show 65" "show x" "show 1.5" "show f.dat 1 2"; do
  # shellcheck disable=SC2086
  expect 2 "$DAT" $ARGS; has err "usage:"
done
expect 1 "$DAT" check "$TMP/none.dat"; has err "cannot read $TMP/none.dat"
expect 1 "$DAT" check "$TMP"; has err "cannot read $TMP"

# pack: every error with its file and line, nothing written, an old file left as it was.
printf '# a book\n%%%% 1 Qian\nfine\n%%%% 2 Kun\nbad \342\200\224 dash\n%%%% 70\n' >"$TMP/bad.txt"
expect 1 "$DAT" pack "$TMP/bad.txt" -o "$TMP/new.dat"
has err "$TMP/bad.txt:5:5: U+2014 — is not in the font"
has err "$TMP/bad.txt:6:4: hexagram number 70 is out of range"
[ ! -e "$TMP/new.dat" ] || fail "a failed pack wrote its file"
printf 'old' >"$TMP/old.dat"
expect 1 "$DAT" pack "$TMP/bad.txt" -o "$TMP/old.dat"
[ "$(cat "$TMP/old.dat")" = old ] || fail "a failed pack changed the old file"
[ "$(ls -A "$TMP" | grep -c '^\.')" = 0 ] || fail "a temporary file was left: $(ls -A "$TMP")"

# pack: the new file replaces the old whole, with the mode the umask gives.
printf '%%%% 1 Qian\nline\n' >"$TMP/good.txt"
(umask 022 && "$DAT" pack "$TMP/good.txt" -o "$TMP/old.dat") || fail "pack of a good source failed"
printf 'AA Qian\r\nline\r\n' | cmp -s - "$TMP/old.dat" || fail "packed bytes: $(od -An -c "$TMP/old.dat")"
[ "$(stat -c %a "$TMP/old.dat")" = 644 ] || fail "mode $(stat -c %a "$TMP/old.dat"), not 644"
expect 0 "$DAT" pack -o "$TMP/other.dat" "$TMP/good.txt"; cmp -s "$TMP/old.dat" "$TMP/other.dat" || fail "-o first"
expect 1 "$DAT" pack "$TMP/good.txt" -o "$TMP/no/such/dir/x.dat"; has err "cannot write in $TMP/no/such/dir"
expect 1 "$DAT" pack "$TMP/missing.txt" -o "$TMP/x.dat"; has err "cannot read $TMP/missing.txt"

# The built books: clean, and unpack then pack gives the same bytes.
for BOOK in "$DATA/hexora.dat" "$DATA/ru/hexora.dat"; do
  expect 0 "$DAT" check "$BOOK"; has out "no problems: 64 records"
  expect 0 "$DAT" unpack "$BOOK"; empty err
  cp "$TMP/out" "$TMP/book.txt"
  expect 0 "$DAT" pack "$TMP/book.txt" -o "$TMP/book.dat"
  cmp -s "$BOOK" "$TMP/book.dat" || fail "unpack and pack of $BOOK changed it"
done

# check: each problem on standard output with the file and line; status 1.
printf 'AA\r\nok\r\nAA\r\nagain\r\nBS\r\nx\r\n' >"$TMP/broken.dat"
expect 1 "$DAT" check "$TMP/broken.dat"
has out "$TMP/broken.dat:3: hexagram 1 again (first at line 1): this record is never shown"
has out "$TMP/broken.dat:5: count byte 53h asks for 19 lines"
has out "hexagrams 2-64 show \"■■■ FATAL ■■■ Error in database file\""
has out "$TMP/broken.dat: 2 problems"

# unpack of a file that would not come back: the source all the same, the reasons, status 1.
printf 'AA Qian\nline\n' >"$TMP/lf.dat"
expect 1 "$DAT" unpack "$TMP/lf.dat"
[ "$(cat "$TMP/out")" = "$(printf '%%%% 1 Qian\nline')" ] || fail "unpack wrote $(cat "$TMP/out")"
has err "$TMP/lf.dat:1: 2 lines end in LF without CR"

# show: the screen's rows in UTF-8, or the program's message with status 1.
expect 0 "$DAT" show "$DATA/hexora.dat" 1
[ "$(sed -n 1p "$TMP/out")" = "1. Qian - The Creative Force" ] || fail "show 1: $(head -1 "$TMP/out")"
sed -n 4p "$TMP/out" | grep -q '^  ▄▄▄▄▄▄▄▄' || fail "show 1, row 4: $(sed -n 4p "$TMP/out")"
expect 0 "$DAT" show "$DATA/ru/hexora.dat" 2; has out "2. Кунь"
expect 1 "$DAT" show "$TMP/broken.dat" 2
[ "$(cat "$TMP/out")" = "■■■ FATAL ■■■ Error in database file" ] || fail "show of a damaged file: $(cat "$TMP/out")"
expect 1 "$DAT" show "$TMP/old.dat" 64; [ "$(cat "$TMP/out")" = "No interpretation found" ] || fail "missing"
printf 'AB\r\nab\0cd\r\n\001\r\n' >"$TMP/nul.dat"
expect 0 "$DAT" show "$TMP/nul.dat" 1
[ "$(cat "$TMP/out")" = "$(printf 'ab\n☺')" ] || fail "show stops a row at its NUL: $(cat "$TMP/out")"

# show N: the file where the program finds it: here in any letter case, else the installed one.
mkdir "$TMP/here" && cp "$TMP/old.dat" "$TMP/here/HEXORA.DAT"
(cd "$TMP/here" && "$DAT" show 1 >"$TMP/out" 2>"$TMP/err") || fail "show 1 with HEXORA.DAT here"
[ "$(cat "$TMP/out")" = line ] || fail "show 1 did not read HEXORA.DAT here: $(cat "$TMP/out")"
mkdir "$TMP/elsewhere"
(cd "$TMP/elsewhere" && "$DAT" show 1 >"$TMP/out" 2>"$TMP/err") || fail "show 1 from a folder without data"
"$DAT" show "$DATA/hexora.dat" 1 | cmp -s - "$TMP/out" || fail "show 1 did not find the data beside bin/"


# Names in messages with their control bytes escaped, as ls -b shows them: a name cannot set
# the terminal's title, in a message about it or in a report of its lines.
mkdir "$TMP/names"
TITLED=$TMP/names/$(printf 'a\033]2;x\a.dat')
expect 1 "$DAT" check "$TITLED"; has err 'a\033]2;x\a.dat: No such file'
printf 'AA Qian\r\nline\r\n' >"$TITLED"
expect 1 "$DAT" check "$TITLED"; has out 'a\033]2;x\a.dat:2: no record for hexagrams 2-64'
printf '%%%% 70\n' >"$TMP/names/bad.txt"
expect 1 "$DAT" pack "$TMP/names/bad.txt" -o "$TITLED"; has err 'a\033]2;x\a.dat not written'
for F in out err; do
  ! grep -q "$(printf '\033')" "$TMP/$F" || fail "a raw ESC in hexora-dat's standard $F"
done
exit $FAILED
