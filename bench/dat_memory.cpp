// The memory hexora-dat needs: the peak resident size of check and show on a 2 GB sparse file
// (zeros: one header line that never ends) beside the same on the shipped book. The file is
// made here, in the temporary directory, and removed after.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The peak resident size of hexora-dat with these arguments, in MB; -1 when it did not run.
double peak_mb(const char *command, const std::string &file, const char *number) {
  fflush(stdout);  // a forked child must not write it again
  pid_t child = fork();
  if (child == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    if (number)
      execl(HEXORA_DAT_BIN, "hexora-dat", command, file.c_str(), number, (char *)nullptr);
    else
      execl(HEXORA_DAT_BIN, "hexora-dat", command, file.c_str(), (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    return -1;
  return double(usage.ru_maxrss) / 1024;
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
    const char *number = std::string(command) == "show" ? "1" : nullptr;
    double small = peak_mb(command, HEXORA_BOOK, number);
    double big = ok ? peak_mb(command, huge, number) : -1;
    if (small < 0 || big < 0) {
      printf("hexora-dat %s did not run\n", command);
      ok = false;
      continue;
    }
    printf("hexora-dat %-5s peak memory: %6.1f MB on a 2 GB sparse file, %6.1f MB on the book\n", command,
           big, small);
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
