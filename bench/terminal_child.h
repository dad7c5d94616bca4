// SPDX-License-Identifier: MIT
// A child process on a new pseudo-terminal of 80x25 that is its controlling terminal and its
// standard input, output and error, as a program started at a terminal has: /dev/tty opens,
// and keys typed on the master side are its keyboard. For the benchmarks that run the program.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Runs PATH with ARGV and ENVP (execve; nullptr ENVP keeps this environment). The master side
// goes to MASTER; -1 when no terminal could be had. Safe to call from a threaded program: the
// child calls only async-signal-safe functions before the exec.
inline pid_t start_on_terminal(const char *path, char *const argv[], char *const envp[],
                               int &master) {
  int slave;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; fd++) dup2(slave, fd);
    close(slave);
    close(master);
    execve(path, argv, envp ? envp : environ);
    _exit(127);
  }
  close(slave);
  if (pid < 0) close(master);
  return pid;
}
