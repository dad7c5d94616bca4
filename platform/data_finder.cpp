// Where the data file is found.
#include "data_finder.h"

#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace data_finder {

std::string installed_dir() {
  std::error_code e;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", e);
  return e ? "" : (exe.parent_path().parent_path() / "share" / "hexora").string();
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
