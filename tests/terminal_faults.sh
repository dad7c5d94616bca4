#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole runs of hexora under hostile conditions, in a real terminal under tmux (the harness of
# terminal_test.sh): closed standard descriptors, every kind of ending signal in each phase of a
# run, data files that are not files or cannot be opened, a terminal that stops reading, keys
# typed ahead of the exit, terminfo entries whose capabilities take strings, console output
# that cannot be written. Each row shows one fault; every run must end with the terminal as it
# was. Usage: terminal_faults.sh HEXORA [CASE...]   (no CASE: every case)
# shellcheck source=terminal_test.sh
source "$(dirname "$0")/terminal_test.sh" "$@"
shift

# A second copy of the program with an installed book beside it (bin/ and share/hexora/): a
# file in the current directory that cannot be opened must never be passed over for this one.
INSTALLED=$WORK/installed/bin/hexora
mkdir -p "$WORK/installed/bin" "$WORK/installed/share/hexora"
cp "$HEXORA" "$INSTALLED"
for N in $(seq 1 64); do
  printf "\\$(printf %03o $((64 + N)))A\nInstalled book\n"
done >"$WORK/installed/share/hexora/hexora.dat"
chmod -R a+rX "$WORK"  # the rows run as another user need to reach the program

# Six keys once the program casts, for a run whose prompt is not on the pane.
cast_unseen() {
  wait_for "the keyboard mode" in_keyboard_mode
  type_keys 6
}

# What descriptor FD of the running program is opened on.
descriptor() { readlink "/proc/$(cat "$DIR/pid")/fd/$1"; }

# Standard error holds exactly this one line.
one_line() {  # WHAT LINE
  expect "$1 on standard error" "$(cat "$DIR/err.txt" 2>/dev/null)" "$2"
}

# Descriptors: one closed at start is opened on /dev/null, so nothing of the program's own
# lands on it; a closed standard input reads as ended.
fault_stdin_closed() {
  start stdin_closed 80 25 'run "$HEXORA" <&- 2> err.txt'
  ended 4
  one_line "the end of input" "hexora: keyboard input ended"
}
fault_stdout_closed() {
  start stdout_closed 80 25 'run "$HEXORA" >&- 2> err.txt'
  # Past its start, where it opens the closed descriptor: its pid is written before it runs.
  wait_for "the keyboard mode" in_keyboard_mode
  expect "descriptor 1" "$(descriptor 1)" /dev/null
  cast_unseen
  shows_screen
  T send-keys -t "$CASE" x
  ended 0
  one_line "the lost prompt" "hexora: console output lost: standard output is closed"
}
fault_stderr_closed() {
  start stderr_closed 80 25 'run "$HEXORA" 2>&-'
  cast
  expect "descriptor 2" "$(descriptor 2)" /dev/null
  shows_screen
  T send-keys -t "$CASE" x
  ended 0
}

# Signals: every signal whose default action ends the process ends it restored, with the
# signal's own status, whichever phase of the run it comes in.
signal_in() {  # NAME PHASE SIGNAL STATUS
  case $2 in
  casting)
    start "$1" 80 25 'run "$HEXORA"'
    wait_for "the prompt" row_is 1 "$PROMPT"
    type_keys 1
    ;;
  marquee)
    start "$1" 80 25 'run "$HEXORA"'
    cast
    wait_for "the banner" row_begins 23 "╔═"
    ;;
  no_file)
    start "$1" 80 25 'run "$HEXORA"' nodata
    cast
    wait_for "the message on row 1" row_is 1 "Unable to open data file"
    ;;
  esac
  kill -s "$3" "$(cat "$DIR/pid")"
  ended "$4"
}
fault_sigprof_in_casting() { signal_in sigprof casting PROF 155; }
fault_sigvtalrm_in_marquee() { signal_in sigvtalrm marquee VTALRM 154; }
fault_sigio_in_no_file() { signal_in sigio no_file IO 157; }
fault_sigpwr_in_marquee() { signal_in sigpwr marquee PWR 158; }
fault_sigstkflt_in_casting() { signal_in sigstkflt casting STKFLT 144; }
fault_sigrtmin_in_marquee() {
  # An emulator keeps the first real-time signals for itself: sent to it, this one ends the
  # emulator and never reaches the program.
  [ ${#EMULATOR[@]} = 0 ] || { echo "  skipped under an emulator: SIGRTMIN is its own"; return; }
  signal_in sigrtmin marquee RTMIN 162
}
fault_sigrtmin3_in_no_file() { signal_in sigrtmin3 no_file RTMIN+3 165; }
fault_sigrtmax_in_casting() { signal_in sigrtmax casting RTMAX 192; }

# A terminal that stops reading (Ctrl-S, keys from a pipe so the terminal keeps its flow
# control) never holds up an exit.
fault_sigterm_while_output_stopped() {
  start stopped 80 25 'mkfifo keys; run "$HEXORA" <keys'
  wait_for "the keys' pipe" test -p "$DIR/keys"
  exec 7>"$DIR/keys"  # held open by the test until the end, so the keys never end
  wait_for "the prompt" row_is 1 "$PROMPT"
  casting_keys 6 eval 'printf x >&7'
  wait_for "the banner" row_begins 23 "╔═"
  T send-keys -t "$CASE" C-s
  sleep 0.5  # the title moves every 125 ms: its next frame meets the stopped terminal
  kill -s TERM "$(cat "$DIR/pid")"
  ended 143
  exec 7>&-
}

# The bytes typed into the pane's terminal that no one has read yet (FIONREAD, as Linux numbers it).
waiting_input_is() {  # BYTES
  [ "$(perl -e 'use Fcntl; sysopen(my $t, $ARGV[0], O_RDONLY | O_NOCTTY | O_NONBLOCK) or exit 1;
    my $n = pack("i", 0); ioctl($t, 0x541B, $n) or exit 1; print unpack("i", $n)' "$(pane '#{pane_tty}')")" == "$1" ]
}

# Keys typed for the program that it has not read when it ends go with it, not to the shell:
# a paste comes while the program is held at its closing screen, and it wakes to a SIGTERM
# and the keys.
fault_paste_then_sigterm_at_closing_screen() {
  start paste 80 25 'set +m  # the stop below is not the job'"'"'s: the shell waits on
run "$HEXORA"; S=$?
stty -icanon min 0 time 10; cat > typeahead.txt; stty "$(cat stty.before)"; (exit $S)'
  cast
  shows_screen
  for _ in $(seq 120); do echo "echo typed-ahead"; done >"$DIR/paste.txt"  # 2 KB: all of it fits in the terminal
  kill -s STOP "$(cat "$DIR/pid")"
  T load-buffer -b paste "$DIR/paste.txt"
  T paste-buffer -b paste -t "$CASE"
  wait_for "the paste in the terminal" waiting_input_is "$(wc -c <"$DIR/paste.txt")"
  kill -s TERM "$(cat "$DIR/pid")"
  kill -s CONT "$(cat "$DIR/pid")"
  # Awake, the program may take the first pasted key as the closing one before the signal.
  wait_for "the end of the run" exists status
  local STATUS
  STATUS=$(cat "$DIR/status")
  [[ "$STATUS" == 143 || "$STATUS" == 0 ]] || fail "exit status $STATUS, not 143 or 0"
  ended "$STATUS"
  expect "bytes left for the shell" "$(wc -c <"$DIR/typeahead.txt")" 0
}

# A paste of any size stays with the program: the terminal is still writing a long paste into
# the terminal when the program ends on its first bytes, and the rest of it must not reach the
# shell, where its lines would run as commands. The paste comes as a terminal emulator writes
# one, in pieces of 4 KB 10 ms apart, so that most of it is still to come at the exit; one
# process of the test's own writes them into the pane (tmux pipe-pane -I), so the pace is the
# test's, with no process started between two pieces. WHOLE: the terminal is handed all of it
# at once and writes it as fast as the program's terminal takes it.
paste_in() {  # NAME PHASE KILOBYTES [whole]
  start "$1" 80 25 'run "$HEXORA"; S=$?
stty -icanon min 0 time 10; cat > typeahead.txt; stty "$(cat stty.before)"; (exit $S)'
  case $2 in
  casting)  # five lines typed; the paste's first key casts the sixth
    wait_for "the prompt" row_is 1 "$PROMPT"
    type_keys 5
    ;;
  closing) cast; shows_screen ;;
  esac
  local PIECE
  PIECE=$(yes "echo typed-ahead;" | head -c 4096 | tr -d '\n')
  yes "$PIECE" | head -c $(($3 * 1024)) >"$DIR/paste.txt"
  if [ "${4:-}" == whole ]; then
    T load-buffer -b "$CASE" "$DIR/paste.txt"
    T paste-buffer -b "$CASE" -t "$CASE"
  else
    T pipe-pane -I -t "$CASE" "exec perl -e '\$| = 1;
      while (read(STDIN, my \$piece, 4096)) { print \$piece; select(undef, undef, undef, 0.01) }' <'$DIR/paste.txt'"
    # The pipe is closed once tmux has read all of it; what it has read it writes before any
    # key sent after.
    wait_for "the end of the paste" pane_is '#{pane_pipe}' 0
  fi
  # The run ends on the paste, or the paste was read whole before the closing screen took
  # keys; then the title comes to rest, with nothing more to come, and a key ends the run.
  wait_for "the end of the run, or the title at rest" ended_or_resting
  if ! exists status; then
    shows_screen
    T send-keys -t "$CASE" x
  fi
  ended 0
  expect "bytes left for the shell" "$(wc -c <"$DIR/typeahead.txt")" 0
}
pane_is() { [ "$(pane "$1")" == "$2" ]; }
ended_or_resting() { exists status || row_is 21 "$(printf %32s)$MARQUEE"; }
fault_paste_20k_at_closing_screen() { paste_in paste20k_closing closing 20; }
fault_paste_200k_at_closing_screen() { paste_in paste200k_closing closing 200; }
fault_paste_20k_in_casting() { paste_in paste20k_casting casting 20; }
fault_paste_200k_in_casting() { paste_in paste200k_casting casting 200; }
fault_paste_20k_whole_in_casting() { paste_in paste20k_whole casting 20 whole; }

# A terminfo entry of this row's own, compiled with tic into the case's folder.
terminfo() {  # CAPABILITIES...
  local SOURCE=$DIR/entry.ti
  mkdir -p "$DIR"
  { echo "hostile|a terminal whose capabilities take strings,"; printf '\t%s,\n' "$@"; } >"$SOURCE"
  tic -x -o "$DIR/terminfo" "$SOURCE" 2>/dev/null || fail "tic could not compile $*"
}
fault_cup_takes_strings() {
  DIR=$WORK/cup_strings
  terminfo 'cup=\E[%p1%s;%p2%sH' 'clear=\E[H\E[2J' 'smcup=\E[?1049h' 'rmcup=\E[?1049l'
  start cup_strings 80 25 'TERMINFO=$PWD/terminfo TERM=hostile run "$HEXORA" 2> err.txt'
  cast
  ended 2
  expect "fallback line 1" "$(row 2)" "Sorry, but I can't initialize graphics mode."
  one_line "the reason" "hexora: TERM=hostile: its cursor address (cup) takes more than numbers; the result is printed instead"
}

# Status 2 says why, in one line on standard error: a terminal without a description, a TERM
# too long to name one, sequences too long to leave the screen with from a signal handler.
fault_no_terminfo_entry() {
  start no_entry 80 25 'TERM=no-such-terminal run "$HEXORA" 2> err.txt'
  cast
  ended 2
  one_line "the reason" "hexora: no terminfo entry for TERM=no-such-terminal; the result is printed instead"
}
fault_term_too_long() {
  start long_term 80 25 'TERM=$(printf "x%.0s" $(seq 10000)) run "$HEXORA" 2> err.txt'
  cast
  ended 2
  one_line "the reason" "hexora: TERM is too long to name a terminal (10000 bytes); the result is printed instead"
}
fault_leave_too_long() {
  DIR=$WORK/long_leave
  terminfo 'cup=\E[%i%p1%d;%p2%dH' 'clear=\E[H\E[2J' 'smcup=\E[?1049h' "rmcup=$(printf '\\E[0m%.0s' $(seq 75))\E[?1049l"
  start long_leave 80 25 'TERMINFO=$PWD/terminfo TERM=hostile run "$HEXORA" 2> err.txt'
  cast
  ended 2
  one_line "the reason" "hexora: TERM=hostile: the sequences that leave the screen take 315 bytes, over 256; the result is printed instead"
}
fault_ich_takes_strings() {
  DIR=$WORK/ich_strings
  terminfo 'am' 'cup=\E[%i%p1%d;%p2%dH' 'clear=\E[H\E[2J' 'smcup=\E[?1049h' 'rmcup=\E[?1049l' \
    'civis=\E[?25l' 'cnorm=\E[?25h' 'ich=\E[%p1%s@'
  start ich_strings 80 25 'TERMINFO=$PWD/terminfo TERM=hostile run "$HEXORA"'
  cast
  shows_screen
  T send-keys -t "$CASE" x
  ended 0
}

# Data files: only a regular file is one, and opening it never blocks; one in the current
# directory that cannot be opened is said, with its reason, and ends the run with status 3: it
# is never passed over for the installed book.
data_file() {  # NAME MAKE REASON [USER]
  mkdir -p "$WORK/$1" && chmod a+rwx "$WORK/$1"  # the user writes its pid there
  start "$1" 80 25 "$2
${4:+setpriv --reuid=$4 --regid=$4 --clear-groups }run '$INSTALLED' 2> err.txt" nodata
  cast
  wait_for "the message on row 1" row_is 1 "Unable to open data file"
  T send-keys -t "$CASE" x
  ended 3
  one_line "the reason" "hexora: $3"
}
fault_data_fifo() { data_file fifo 'mkfifo hexora.dat' "./hexora.dat is not a regular file"; }
fault_data_directory() { data_file directory 'mkdir hexora.dat' "./hexora.dat is not a regular file"; }
fault_data_dev_zero() {
  data_file dev_zero 'ln -s /dev/zero HEXORA.DAT' "./HEXORA.DAT is not a regular file"
}
fault_data_dangling_link() {
  data_file dangling 'ln -s nowhere hexora.dat' "cannot open ./hexora.dat: No such file or directory"
}
fault_data_link_loop() {
  data_file loop 'ln -s Hexora.dat hexora.dat; ln -s hexora.dat Hexora.dat' \
    "cannot open ./hexora.dat: Too many levels of symbolic links"
}
fault_data_unreadable() {
  data_file unreadable 'echo x > hexora.dat; chmod 000 hexora.dat' \
    "cannot open ./hexora.dat: Permission denied" 65534
}

# Every way out writes the same notes: an ending signal too, in the casting or on the screen.
signal_with_note() {  # NAME PHASE MAKE NOTE
  mkdir -p "$WORK/$1" && chmod a+rwx "$WORK/$1"
  start "$1" 80 25 "$3
run '$INSTALLED' >&- 2> err.txt" nodata
  if [ "$2" = screen ]; then
    cast_unseen
    wait_for "the message on row 1" row_is 1 "Unable to open data file"
  else
    wait_for "the keyboard mode" in_keyboard_mode
    type_keys 1
  fi
  kill -s TERM "$(cat "$DIR/pid")"
  ended 143
  one_line "the notes" "$4"
}
LOST="hexora: console output lost: standard output is closed"
fault_sigterm_writes_the_notes_in_the_casting() { signal_with_note note_casting casting ':' "$LOST"; }
fault_sigterm_writes_the_notes_on_the_screen() {
  signal_with_note note_screen screen 'mkfifo hexora.dat' \
    "hexora: ./hexora.dat is not a regular file"$'\n'"$LOST"
}

# A message names directories with their control bytes escaped, as ls -b shows them: a name
# cannot send the terminal a sequence through standard error.
fault_directory_name_with_escapes() {
  local NAME
  NAME=$(printf 'title\033]2;owned\007')
  start escapes 80 25 "mkdir -p '$NAME' && (cd '$NAME' && exec run \"\$HEXORA\" 2> ../err.txt)" nodata
  cast
  wait_for "the message on row 1" row_is 1 "Unable to open data file"
  T send-keys -t "$CASE" x
  ended 3
  local ERR
  ERR=$(cat "$DIR/err.txt")
  [[ "$ERR" == *'/title\033]2;owned\a'* ]] || fail "the name is not escaped: $ERR"
  [ "$(tr -d '\n' <"$DIR/err.txt" | LC_ALL=C tr -d '\040-\176' | wc -c)" == 0 ] ||
    fail "standard error holds control bytes: $(od -c "$DIR/err.txt" | head -5)"
}

# Console output that cannot be written is said on standard error; the status stays.
fault_result_on_full_device() {
  start full 80 25 'TERM=dumb run "$HEXORA" > /dev/full 2> err.txt'
  cast_unseen
  ended 2
  one_line "the reason and the lost result" \
    "hexora: TERM=dumb cannot move its cursor (its terminfo entry has no cup); the result is printed instead
hexora: console output lost: No space left on device"
}

run_cases fault_ "$@"
