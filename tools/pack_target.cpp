// SPDX-License-Identifier: MIT
// Where pack writes its book, by the kind of its target.
#include "pack_target.h"

#include "data_finder.h"
#include "signals.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pack_target {

namespace {

// Every signal that ends the run and that a handler can take: those sent to it, and the faults
// but SIGXFSZ, which is ignored while the file is written, so that a write past the file size
// limit fails with EFBIG and is reported like any other failed write. Made at the first use:
// the list of ending signals is another file's static.
const std::vector<int> &removing() {
  static const std::vector<int> list = [] {
    std::vector<int> l = signals::ending_signals;
    for (int sig : signals::fault_signals)
      if (sig != SIGXFSZ) l.push_back(sig);
    return l;
  }();
  return list;
}

// The temporary file being written, for a signal handler to remove: fixed storage, and a flag
// that says it is there.
char temp_path[PATH_MAX];
volatile sig_atomic_t temp_there = 0;

void remove_temp_and_end(int sig) {
  if (temp_there) unlink(temp_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

// While it lives, the signals that end a pack remove the temporary file first; those that came
// ignored stay ignored. Made with the signals blocked, so none comes between the file's making
// and its recording.
class TempFile {
public:
  explicit TempFile(std::string pattern) : removing_signals(removing()), old_(removing_signals.size()) {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : removing_signals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old_mask_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old_xfsz_);
    for (size_t i = 0; i < removing_signals.size(); i++) {
      struct sigaction a {};
      a.sa_handler = remove_temp_and_end;
      sigfillset(&a.sa_mask);
      sigaction(removing_signals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) sigaction(removing_signals[i], &a, nullptr);
    }
    if (pattern.size() < sizeof temp_path) {
      fd = mkstemp(pattern.data());
      if (fd >= 0) {
        memcpy(temp_path, pattern.c_str(), pattern.size() + 1);
        temp_there = 1;
      }
    } else {
      errno = ENAMETOOLONG;
    }
    int e = errno;
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    errno = e;
  }

  // Renames the file to NAME; afterwards there is no temporary file to remove.
  bool rename_to(const std::string &name) {
    bool ok = rename(temp_path, name.c_str()) == 0;
    if (ok) temp_there = 0;
    return ok;
  }

  ~TempFile() {
    if (temp_there) unlink(temp_path);
    temp_there = 0;
    for (size_t i = 0; i < removing_signals.size(); i++)
      sigaction(removing_signals[i], &old_[i], nullptr);
    sigaction(SIGXFSZ, &old_xfsz_, nullptr);
  }

  int fd = -1;

private:
  const std::vector<int> &removing_signals;
  sigset_t old_mask_;
  struct sigaction old_xfsz_;
  std::vector<struct sigaction> old_;
};

bool write_all(int fd, const std::string &bytes) {
  for (size_t at = 0; at < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    at += size_t(n);
  }
  return true;
}

// What -o's target comes to, its links followed: the name written, and whether it is replaced
// whole (a regular or a missing file) or written directly; the old file's mode.
struct Resolved {
  std::string name;
  bool replace = true;
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

bool resolve(std::string target, Resolved &r, std::string &why) {
  struct stat st;
  // What the name comes to at the end of its links decides first: a link of /proc, as
  // /dev/stdout is, may name a pipe or a terminal by no path that a walk could follow.
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    r = {target, false, true, 0, 0, 0};
    return true;
  }
  for (int links = 0; links < 40; links++) {
    if (lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        why = "cannot write " + data_finder::shown(target) + ": " + strerror(errno);
        return false;
      }
      r.name = target;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      std::error_code e;
      std::filesystem::path link = std::filesystem::read_symlink(target, e);
      if (e) {
        why = "cannot write " + data_finder::shown(target) + ": " + e.message();
        return false;
      }
      target = (std::filesystem::path(target).parent_path() / link).string();
      continue;
    }
    r = {target, S_ISREG(st.st_mode), true, st.st_mode & 07777, st.st_uid, st.st_gid};
    return true;
  }
  why = "cannot write " + data_finder::shown(target) + ": " + strerror(ELOOP);
  return false;
}

// The temporary file's name in DIR: the target's own name hidden, or, where that would pass the
// longest name the system takes, a short one of the tool's.
std::string temporary_name(const std::filesystem::path &dir, const std::string &name) {
  std::string hidden = "." + name + ".XXXXXX";
  if (hidden.size() > NAME_MAX) hidden = ".hexora-dat.XXXXXX";
  return (dir / hidden).string();
}

// A file that is there is replaced only where it may be written, as cp writes into it: not a
// file without write permission, unless root runs it. It keeps its owner and group where this
// user may give them (root always; anyone the group of a file that is theirs), then its mode.
bool replace(const Resolved &r, const std::string &bytes, std::string &why) {
  if (r.exists && faccessat(AT_FDCWD, r.name.c_str(), W_OK, AT_EACCESS) != 0) {
    why = "cannot write " + data_finder::shown(r.name) + ": " + strerror(errno);
    return false;
  }
  std::filesystem::path p(r.name);
  std::filesystem::path dir = p.parent_path().empty() ? "." : p.parent_path();
  TempFile temp(temporary_name(dir, p.filename().string()));
  if (temp.fd < 0) {
    why = "cannot write in " + data_finder::shown(dir.string()) + ": " + strerror(errno);
    return false;
  }
  mode_t mask = umask(0);
  umask(mask);
  if (r.exists && fchown(temp.fd, r.owner, r.group) != 0)  // else this user's, as a new file is
    (void)!fchown(temp.fd, uid_t(-1), r.group);
  bool ok = fchmod(temp.fd, r.exists ? r.mode : 0666 & ~mask) == 0 && write_all(temp.fd, bytes);
  int e = errno;
  if (close(temp.fd) != 0 && ok) ok = false, e = errno;
  if (ok && !temp.rename_to(r.name)) ok = false, e = errno;
  if (!ok) why = "cannot write " + data_finder::shown(r.name) + ": " + strerror(e);
  return ok;
}

bool write_directly(const std::string &name, const std::string &bytes, std::string &why) {
  int fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  bool ok = fd >= 0 && write_all(fd, bytes);
  int e = errno;
  if (fd >= 0 && close(fd) != 0 && ok) ok = false, e = errno;
  if (!ok) why = "cannot write " + data_finder::shown(name) + ": " + strerror(e);
  return ok;
}

}  // namespace

bool write(const std::string &target, const std::string &bytes, std::string &why) {
  if (target == "-") {
    if (write_all(STDOUT_FILENO, bytes)) return true;
    why = std::string("cannot write standard output: ") + strerror(errno);
    return false;
  }
  Resolved r;
  if (!resolve(target, r, why)) return false;
  return r.replace ? replace(r, bytes, why) : write_directly(r.name, bytes, why);
}

bool same_file(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace pack_target
