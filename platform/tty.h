// Standard input as the keyboard of a terminal: the keyboard mode and its one restore. Used by
// every back end that reads its keys from standard input (the terminal, the window without a
// display).
#pragma once

namespace tty {

// Keyboard mode on FD when it is a terminal: non-canonical, no echo, one byte at a time, and
// flow control off (Ctrl-S is a key, and output never stalls). Ctrl-C and Ctrl-Z still send
// their signals. The modes found are kept for restore(). False when FD is no terminal.
bool enter_keyboard_mode(int fd);

// The modes found, once each time keyboard mode was set, and the keys typed and not yet read
// discarded, so none reaches the shell. Only tcflush, tcsetattr and an atomic flag, so a signal
// handler may call it; any number of calls do no harm.
void restore();

// Keyboard mode again, after a suspension: the shell may have changed the modes meanwhile.
void resume();

}  // namespace tty
