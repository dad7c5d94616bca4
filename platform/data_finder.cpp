// Where the data file is found.
#include "data_finder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

namespace data_finder {

// Plain string work, not std::filesystem: this runs before the prompt, and the path is always
// absolute and already resolved.
std::string installed_dir_of(const std::string &exe) {
  std::string prefix = exe.substr(0, exe.rfind('/'));   // the bin/ folder
  prefix.erase(std::min(prefix.size(), prefix.rfind('/')));  // and the folder that holds it
  return prefix + "/share/hexora";
}

std::string installed_dir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  if (n <= 0 || size_t(n) == sizeof exe) return "";
  return installed_dir_of(std::string(exe, size_t(n)));
}

std::vector<std::string> folders(const std::string &installed) {
  std::vector<std::string> list{"."};
  if (!installed.empty()) list.push_back(installed);
  return list;
}

std::string find_in(const std::string &folder, const std::string &name) {
  std::string exact = folder + "/" + name;
  if (access(exact.c_str(), F_OK) == 0) return exact;
  std::string best;
  if (DIR *d = opendir(folder.c_str())) {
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

}  // namespace data_finder
