// The keyboard mode of a terminal on standard input.
#include "tty.h"

#include <atomic>
#include <termios.h>
#include <unistd.h>

namespace tty {

namespace {

// Set once by enter_keyboard_mode, before any thread or handler that reads them.
int keyboard_fd = -1;
termios found, keyboard;

// Keyboard mode is in force. Lock-free, so restore() may run in a signal handler.
std::atomic<bool> in_force{false};

}  // namespace

bool enter_keyboard_mode(int fd) {
  if (!isatty(fd) || tcgetattr(fd, &found) != 0) return false;
  keyboard_fd = fd;
  keyboard = found;
  keyboard.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL));
  keyboard.c_iflag &= tcflag_t(~IXON);
  keyboard.c_cc[VMIN] = 1;
  keyboard.c_cc[VTIME] = 0;
  resume();
  return true;
}

void restore() {
  if (!in_force.exchange(false)) return;
  // Not TCSAFLUSH: it waits for the output to drain, which a stopped terminal never does.
  tcflush(keyboard_fd, TCIFLUSH);
  tcsetattr(keyboard_fd, TCSANOW, &found);
}

void resume() {
  if (keyboard_fd < 0) return;
  in_force = true;
  tcsetattr(keyboard_fd, TCSANOW, &keyboard);
}

}  // namespace tty
