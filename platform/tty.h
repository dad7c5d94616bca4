// Standard input as the keyboard of a terminal, and the signals that end or stop the run: the
// keyboard mode, its one restore, the lists of signals and their re-raise. Used by every back
// end that reads its keys from standard input (terminal.cpp, window.cpp without a display).
#pragma once

#include <csignal>
#include <vector>

namespace tty {

// Keyboard mode on FD when it is a terminal: non-canonical, no echo, one byte at a time, and
// flow control off (Ctrl-S is a key, and output never stalls). Ctrl-C and Ctrl-Z still send
// their signals. The modes found are kept for restore(). False when FD is no terminal.
bool enter_keyboard_mode(int fd);

// The modes found, once each time keyboard mode was set, and the keys typed and not yet read
// discarded, so none reaches the shell. A paste still coming in is waited out first: while
// input has come in the last moments, what arrives is discarded until the terminal has been
// quiet for quiet_ms, for max_drain_ms at most; with nothing coming, there is no wait. Only
// ioctl, tcflush, tcsetattr, clock_gettime, nanosleep and atomics, so a signal handler may
// call it; any number of calls do no harm.
void restore();
inline constexpr int quiet_ms = 50;
inline constexpr int max_drain_ms = 2000;

// The keyboard's reader has just taken input that the program has not asked for yet (more than
// one keystroke at once, or keys on top of unread ones): a paste, or keys typed ahead. The exit
// then waits out the rest of it.
void input_piling_up();

// Keyboard mode again, after a suspension: the shell may have changed the modes meanwhile.
void resume();

// Signals raised by what a thread just did (a fault, an abort, a write to a closed pipe or past
// the file size limit): restored in the handler, then raised again at once.
inline constexpr int fault_signals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL, SIGABRT,
                                        SIGTRAP, SIGSYS, SIGPIPE, SIGXFSZ};

// Signals sent to the run, whose default action ends it: restored, the run ends by them. Every
// signal of this system that a handler can take (the real-time ones too), less the faults and
// the few whose default is to ignore, stop or continue; so none is left out.
extern const std::vector<int> ending_signals;

// Installs HANDLER for SIG with FLAGS, every signal blocked while it runs, unless the run was
// started with SIG ignored: an ignored signal stays ignored. True when installed.
bool catch_signal(int sig, void (*handler)(int), int flags);

// Whether the run was started with SIG ignored.
bool ignored(int sig);

// Every fault signal restores with RESTORE_ALL (which must be async-signal-safe), then ends the
// run by its default action.
void catch_faults(void (*restore_all)());

// SIG again with its default action, on the calling thread, with SIG unblocked for the moment;
// the thread's signal mask is as it was afterwards. For SIGTSTP it returns once continued.
void raise_default(int sig);

}  // namespace tty
