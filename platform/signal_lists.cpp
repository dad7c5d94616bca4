// SPDX-License-Identifier: MIT
// The lists of the signals that end the run, apart from the rest of the signals' work: the data
// file tool takes them too, with nothing of the machine.
#include "signals.h"

#include <algorithm>
#include <span>

namespace signals {

namespace {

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

}  // namespace

const std::vector<int> ending_signals = list_ending_signals();

}  // namespace signals
