// SPDX-License-Identifier: MIT
// The memory hexora-dat needs: the peak resident size of check and show on a 2 GB sparse file
// (zeros: one header line that never ends) beside the same on the shipped book; and of pack on
// the book's source, on the largest source it takes (comments up to 1 MiB, then the book) and
// on a 50 MB source, which it refuses. The files are made here, in the temporary directory,
// and removed after.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The peak resident size of hexora-dat with these arguments, in MB; -1 when it did not run or
// failed for another reason than its input (status 1).
double peak_mb(const std::vector<std::string> &args, const std::string &output = "/dev/null") {
  fflush(stdout);  // a forked child must not write it again
  pid_t child = fork();
  if (child == 0) {
    if (!freopen(output.c_str(), "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    std::vector<char *> argv{const_cast<char *>("hexora-dat")};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(HEXORA_DAT_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    return -1;
  return double(usage.ru_maxrss) / 1024;
}

bool write_file(const std::string &path, const std::string &bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  return bool(f.flush());
}

// A source of comment lines up to SIZE bytes in all, then the book's source.
bool commented_source(const std::string &path, const std::string &book, size_t size) {
  const std::string line = "# " + std::string(70, 'x') + "\n";
  std::string s;
  while (s.size() + line.size() + book.size() <= size) s += line;
  return write_file(path, s + book);
}

}  // namespace

int main() {
  std::string dir = (std::filesystem::temp_directory_path() / "hexora-memory-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    perror("mkdtemp");
    return 1;
  }
  std::string huge = dir + "/huge.dat";
  bool ok = false;
  if (FILE *f = fopen(huge.c_str(), "wb")) {
    ok = ftruncate(fileno(f), off_t(2'000'000'000)) == 0;
    ok = fclose(f) == 0 && ok;
  }
  for (const char *command : {"check", "show"}) {
    std::vector<std::string> on_book{command, HEXORA_BOOK}, on_huge{command, huge};
    if (std::string(command) == "show") on_book.push_back("1"), on_huge.push_back("1");
    double small = peak_mb(on_book);
    double big = ok ? peak_mb(on_huge) : -1;
    if (small < 0 || big < 0) {
      printf("hexora-dat %s did not run\n", command);
      ok = false;
      continue;
    }
    printf("hexora-dat %-5s peak memory: %6.1f MB on a 2 GB sparse file, %6.1f MB on the book\n", command,
           big, small);
  }

  std::string book = dir + "/book.txt", largest = dir + "/largest.txt", refused = dir + "/refused.txt";
  std::string source;
  bool made = peak_mb({"unpack", HEXORA_BOOK}, book) >= 0;
  if (std::ifstream f{book, std::ios::binary}) source.assign(std::istreambuf_iterator<char>(f), {});
  made = made && !source.empty() && commented_source(largest, source, size_t(1) << 20) &&
         commented_source(refused, source, 50'000'000);
  double packs[3] = {-1, -1, -1};
  if (made) {
    const std::string *sources[] = {&book, &largest, &refused};
    for (int i = 0; i < 3; i++) packs[i] = peak_mb({"pack", *sources[i], "-o", dir + "/out.dat"});
  }
  if (packs[0] < 0 || packs[1] < 0 || packs[2] < 0) {
    printf("hexora-dat pack did not run\n");
    ok = false;
  } else {
    printf("hexora-dat pack  peak memory: %6.1f MB on the book's source, %6.1f MB on a 1 MiB source, "
           "%6.1f MB on a 50 MB one (refused)\n",
           packs[0], packs[1], packs[2]);
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
