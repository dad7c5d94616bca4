// SPDX-License-Identifier: MIT
// How fast the look-up reads a huge data file, beside md5sum reading the same bytes: a 500 MB
// file of records whose asked-for record stands at its end, and a 2 GB sparse file (zeros: one
// header line that never ends). Both files are made here, in the temporary directory, and
// removed after. The page cache is warmed first, so both read from memory; best of three.
#include "HEXORA.h"
#include "machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Records of hexagram 2 with 18 lines of 79 bytes and CR LF ends, to SIZE bytes, then the
// record of hexagram 1.
bool write_records(const std::string &path, long long size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  std::string record = "BR\r\n";
  for (int i = 0; i < 18; i++) record += std::string(79, char('a' + i)) + "\r\n";
  std::string block;
  while (block.size() < (1 << 20)) block += record;
  for (long long written = 0; written < size; written += static_cast<long long>(block.size()))
    fwrite(block.data(), 1, block.size(), f);
  fputs("AA\r\nthe record at the end\r\n", f);
  return fclose(f) == 0;
}

bool write_sparse(const std::string &path, long long size) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = ftruncate(fileno(f), off_t(size)) == 0;
  return fclose(f) == 0 && ok;
}

double md5sum(const std::string &path) {
  fflush(stdout);  // a forked child must not write it again
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    freopen("/dev/null", "w", stdout);
    execlp("md5sum", "md5sum", path.c_str(), (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return seconds_since(start);
}

// One look-up of hexagram 1 in DIR's hexora.dat; SHOWN is what row 0 of TEXT holds after it.
double look_up(const std::string &dir, std::string &shown) {
  std::filesystem::current_path(dir);
  auto start = Clock::now();
  SFILE(1);
  double took = seconds_since(start);
  shown = reinterpret_cast<const char *>(TEXT[0]);
  return took;
}

bool compare(const char *what, const std::string &dir, const std::string &path, const char *want) {
  double best_md5 = 1e9, best_lookup = 1e9;
  std::string shown;
  md5sum(path);  // into the page cache
  for (int round = 0; round < 3; round++) {
    double m = md5sum(path);
    if (m < 0) {
      puts("md5sum did not run: skipped");
      return true;
    }
    best_md5 = std::min(best_md5, m);
    best_lookup = std::min(best_lookup, look_up(dir, shown));
  }
  if (shown != want) {
    printf("%s: the look-up found \"%s\", not \"%s\"\n", what, shown.c_str(), want);
    return false;
  }
  double mb = double(std::filesystem::file_size(path)) / 1e6;
  printf("%-36s look-up %6.2f s (%5.0f MB/s)   md5sum %6.2f s (%5.0f MB/s)   ratio %.2f\n", what,
         best_lookup, mb / best_lookup, best_md5, mb / best_md5, best_lookup / best_md5);
  return true;
}

}  // namespace

int main() {
  PC_RESET(6);
  PC_DATADIR = "";
  std::string dir = (std::filesystem::temp_directory_path() / "hexora-lookup-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    perror("mkdtemp");
    return 1;
  }
  std::string path = dir + "/hexora.dat";
  bool ok = write_records(path, 500'000'000) &&
            compare("500 MB of records, the one at the end", dir, path, "the record at the end");
  ok = ok && write_sparse(path, 2'000'000'000) &&
       compare("2 GB sparse file (zeros)", dir, path, "No interpretation found");
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
