// SPDX-License-Identifier: MIT
// Standard input as the keyboard of a terminal: the keyboard mode and its one restore. Used by
// every back end that reads its keys from standard input (the terminal, the window without a
// display).
#pragma once

namespace tty {

// Keyboard mode on FD when it is a terminal: non-canonical, no echo, one byte at a time, and
// flow control off (Ctrl-S is a key, and output never stalls). Ctrl-C and Ctrl-Z still send
// their signals, but leave what came before them to be read (NOFLSH): a terminal's answers on
// their way are taken as answers, not dropped unseen while still owed; restore() discards
// whatever is left. The modes found are kept for restore(). False when FD is no terminal.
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

}  // namespace tty
