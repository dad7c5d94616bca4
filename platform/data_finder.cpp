// SPDX-License-Identifier: MIT
// Where the data file is found.
#include "data_finder.h"

#include "utf8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data_finder {

// Plain string work, not std::filesystem: this runs before the prompt, and the path is always
// absolute and already resolved, so a ".." takes away the folder before it.
std::string installed_dir_of(const std::string &exe, const std::string &from_bin) {
  // With exe "/usr/bin/hexora" and from_bin "../share/hexora", dir goes from "/usr/bin" to "/usr",
  // then "/usr/share", then "/usr/share/hexora".
  std::string dir = exe.substr(0, exe.rfind('/'));  // the folder that holds the program
  for (size_t at = 0; at < from_bin.size();) {
    size_t end = std::min(from_bin.find('/', at), from_bin.size());
    std::string step = from_bin.substr(at, end - at);
    // When dir has no slash left, rfind gives npos and min turns it into the size, so erase
    // removes nothing instead of throwing.
    if (step == "..")
      dir.erase(std::min(dir.size(), dir.rfind('/')));
    else if (!step.empty() && step != ".")
      dir += "/" + step;
    at = end + 1;
  }
  return dir;
}

std::string installed_dir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  // readlink adds no NUL and cuts a long path without an error, so a completely filled buffer
  // counts as unknown.
  if (n <= 0 || size_t(n) == sizeof exe) return "";
  return installed_dir_of(std::string(exe, size_t(n)), HEXORA_DATA_FROM_BIN);
}

std::vector<std::string> folders(const std::string &installed) {
  std::vector<std::string> list{"."};
  if (!installed.empty()) list.push_back(installed);
  return list;
}

std::string find_in(const std::string &folder, const std::string &name) {
  std::string exact = folder + "/" + name;
  struct stat entry;
  // lstat does not follow a link, so a dangling one still counts as the exact name.
  if (lstat(exact.c_str(), &entry) == 0) return exact;
  std::string best;
  if (DIR *d = opendir(folder.c_str())) {
    // readdir gives no fixed order, so the whole folder is read and the smallest name in byte
    // order kept: HEXORA.DAT wins over Hexora.dat.
    while (dirent *e = readdir(d))
      if (strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || strcmp(e->d_name, best.c_str()) < 0))
        best = e->d_name;
    closedir(d);
  }
  return best.empty() ? "" : folder + "/" + best;
}

std::string find(const std::string &name, const std::string &installed) {
  for (const std::string &folder : folders(installed))
    if (std::string path = find_in(folder, name); !path.empty()) return path;
  return "";
}

std::string named_book(const std::string &name, const std::string &installed, std::string &why) {
  std::string path = name;
  // These two words are taken before any path, so a file called "en" in the current directory has
  // to be given as "./en".
  if (name == "en" || name == "ru") {
    if (installed.empty()) {
      why = "the shipped book " + name + " cannot be found: the program's own folder is unknown";
      return "";
    }
    path = installed + (name == "ru" ? "/ru/hexora.dat" : "/hexora.dat");
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type is checked only
  // afterwards, on the descriptor.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open the book " + shown(path) + ": " + strerror(errno);
    return "";
  }
  struct stat st;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) {
    why = "the book " + shown(path) + " is not a regular file";
    return "";
  }
  return path;
}

std::string line_file_beside(const std::string &path) {
  if (path == "-" || path.empty()) return "";
  // A path under four characters leaves dot at npos, which skips both suffix tests. Mixed case
  // matches neither, so "Book.Dat" gives "Book.Dat.lin".
  size_t dot = path.size() >= 4 ? path.size() - 4 : std::string::npos;
  if (dot != std::string::npos && path.compare(dot, 4, ".dat") == 0) return path.substr(0, dot) + ".lin";
  if (dot != std::string::npos && path.compare(dot, 4, ".DAT") == 0) return path.substr(0, dot) + ".LIN";
  return path + ".lin";
}

std::string shown(std::string_view name) {
  static const char letters[] = "abtnvfr";  // the escapes of 07h to 0Dh
  std::string out;
  for (size_t at = 0; at < name.size();) {
    size_t from = at;
    std::optional<char32_t> c = utf8::decode(name, at);
    if (c && *c >= 0x20 && *c != 0x7F && !(*c >= 0x80 && *c < 0xA0)) {
      if (*c == '\\') out += '\\';
      out.append(name.substr(from, at - from));
      continue;
    }
    // Without this step a decode that consumed nothing would loop forever.
    if (at == from) at++;  // a byte of no character: escaped alone
    // A C1 character is escaped byte by byte: U+0085, stored as C2 85, becomes \302\205. Byte 0Ah
    // takes letters[3], giving \n, and 1Bh has the octal digits 0, 3, 3, giving \033.
    for (size_t i = from; i < at; i++) {
      uint8_t b = uint8_t(name[i]);
      char octal[5] = {'\\', char('0' + (b >> 6)), char('0' + (b >> 3 & 7)), char('0' + (b & 7)), 0};
      out += b >= 7 && b <= 13 ? std::string{'\\', letters[b - 7]} : std::string(octal);
    }
  }
  return out;
}

}  // namespace data_finder
