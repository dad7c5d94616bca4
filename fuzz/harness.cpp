// SPDX-License-Identifier: MIT
// The fuzz targets' exit and work directory, on top of the devices of no_keyboard.cpp.
#include "harness.h"

#include "machine.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

void BE_QUIT(int status) { throw ExitThrown{status}; }

void fuzz_workdir() {
  static std::string dir;
  if (!dir.empty()) return;
  dir = (std::filesystem::temp_directory_path() / "hexora-fuzz-XXXXXX").string();
  if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) abort();
  atexit([] {
    std::error_code e;
    std::filesystem::remove_all(dir, e);
  });
}
