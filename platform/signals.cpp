// The signals of the run: the lists, the handlers' installation and the re-raise.
#include "signals.h"

#include "machine.h"

#include <algorithm>
#include <pthread.h>
#include <span>
#include <unistd.h>

namespace signals {

namespace {

void (*fault_restore)() = nullptr;

// Ignore, stop or continue by default: the rest of the signals end the process.
constexpr int not_ending[] = {SIGCHLD, SIGCONT, SIGURG,  SIGWINCH,
                              SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU};

bool among(int sig, std::span<const int> list) {
  return std::find(list.begin(), list.end(), sig) != list.end();
}

// Whether a handler may take SIG: the system refuses to change the action of SIGKILL and
// SIGSTOP, and of the numbers its threads library keeps for itself. The action stays as it is.
bool catchable(int sig) {
  struct sigaction now;
  return sigaction(sig, nullptr, &now) == 0 && sigaction(sig, &now, nullptr) == 0;
}

std::vector<int> list_ending_signals() {
  std::vector<int> list;
  for (int sig = 1; sig <= SIGRTMAX; sig++)
    if (!among(sig, not_ending) && !among(sig, fault_signals) && catchable(sig))
      list.push_back(sig);
  return list;
}

void faulted(int sig) {
  if (fault_restore) fault_restore();
  PC_WRITE_NOTES();
  raise(sig);  // the handler was reset to the default on entry
}

}  // namespace

const std::vector<int> ending_signals = list_ending_signals();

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
