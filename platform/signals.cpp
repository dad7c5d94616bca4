// SPDX-License-Identifier: MIT
// The signals of the run: the handlers' installation, the re-raise, the ways out and the stop.
#include "signals.h"

#include "machine.h"

#include <pthread.h>
#include <unistd.h>

namespace signals {

namespace {

void (*fault_restore)() = nullptr;

void faulted(int sig) {
  if (fault_restore) fault_restore();
  PC_WRITE_NOTES();
  raise(sig);  // the handler was reset to the default on entry
}

}  // namespace

bool ignored(int sig) {
  struct sigaction old;
  return sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

bool catch_signal(int sig, void (*handler)(int), int flags) {
  if (ignored(sig)) return false;
  struct sigaction a {};
  a.sa_handler = handler;
  sigfillset(&a.sa_mask);
  a.sa_flags = flags;
  return sigaction(sig, &a, nullptr) == 0;
}

void catch_faults(void (*restore_all)()) {
  fault_restore = restore_all;
  for (int sig : fault_signals) catch_signal(sig, faulted, SA_RESETHAND | SA_NODEFER);
}

void raise_default(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one, old;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, &old);
  raise(sig);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void end_by(int sig) {
  PC_RESTORE();
  raise_default(sig);
  _exit(128 + sig);
}

void stop_here(void (*put_back)(), void (*take_again)()) {
  put_back();
  raise_default(SIGTSTP);  // stopped here until continued
  take_again();
}

}  // namespace signals
