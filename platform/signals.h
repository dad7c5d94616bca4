// SPDX-License-Identifier: MIT
// The signals that end or stop the run: their lists, how a handler is installed, the re-raise
// by the default action, and the ways out and the stop that every back end with a terminal
// takes.
#pragma once

#include <csignal>
#include <vector>

namespace signals {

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

// Every fault signal restores with RESTORE_ALL (which must be async-signal-safe), writes the
// notes, then ends the run by its default action.
void catch_faults(void (*restore_all)());

// SIG again with its default action, on the calling thread, with SIG unblocked for the moment;
// the thread's signal mask is as it was afterwards. For SIGTSTP it returns once continued.
void raise_default(int sig);

// The way out by a signal that ends the run, the same for every back end: the display and the
// terminal put back and the notes written (PC_RESTORE), then SIG again with its default action,
// so the parent sees which signal it was. On a thread, not in a signal handler.
[[noreturn]] void end_by(int sig);

// Ctrl-Z: PUT_BACK (the display and the terminal as they were at the start), the run stopped
// until it is continued, then TAKE_AGAIN. On a thread, not in a signal handler.
void stop_here(void (*put_back)(), void (*take_again)());

// The signals of a back end whose library starts threads of its own (a window system's, a
// network's), in BE_START before any thread starts: the ending signals and Ctrl-Z are blocked
// in the calling thread, and so in every thread started after it, and one thread of the core's
// own takes them. An ending signal ends the run by end_by (status 128 + n); Ctrl-Z stops it by
// stop_here with the terminal of standard input put back, and keyboard mode taken again on the
// way on; a fault puts that terminal back in its handler and ends the run at once. Signals
// that came ignored stay ignored.
void take_on_own_thread();

}  // namespace signals
