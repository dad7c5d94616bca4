// SPDX-License-Identifier: MIT
// The signals of the run: the handlers' installation, the re-raise, the ways out and the stop.
#include "signals.h"

#include "machine.h"
#include "tty.h"

#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace signals {

namespace {

void (*fault_restore)() = nullptr;

// The signals that the own thread of take_on_own_thread waits for.
sigset_t taken_signals;

[[noreturn]] void take_signals() {
  for (;;) {
    int sig;
    if (sigwait(&taken_signals, &sig) != 0) continue;
    if (sig != SIGTSTP) end_by(sig);
    stop_here(tty::restore, tty::resume);
  }
}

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

void take_on_own_thread() {
  catch_faults(tty::restore);
  sigemptyset(&taken_signals);
  bool any = false;
  for (int sig : ending_signals)
    if (!ignored(sig)) {
      sigaddset(&taken_signals, sig);
      any = true;
    }
  if (!ignored(SIGTSTP)) {
    sigaddset(&taken_signals, SIGTSTP);
    any = true;
  }
  if (!any) return;
  pthread_sigmask(SIG_BLOCK, &taken_signals, nullptr);
  std::thread(take_signals).detach();
}

}  // namespace signals
