// A back end with no devices, for the fuzz targets: every mode taken, no pause, no console.
// A key read finds no key and the keyboard has ended, so it exits; an exit throws.
#include "null_pc.h"

#include "machine.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

void BE_START(int, char **) {}
bool BE_HASMODE(uint8_t) { return true; }
void BE_SETMODE(uint8_t) {}
void BE_DELAY(uint16_t) {}
void BE_KEYWAIT() { PC_KEYEND(); }
void BE_CONSOLE(const char *, size_t) {}
void BE_RESTORE() {}
void BE_QUIT(int STATUS) { throw NULL_PC_EXIT{STATUS}; }

void FUZZ_WORKDIR() {
  static std::string DIR;
  if (!DIR.empty()) return;
  DIR = (std::filesystem::temp_directory_path() / "hexora-fuzz-XXXXXX").string();
  if (!mkdtemp(DIR.data()) || chdir(DIR.c_str()) != 0) abort();
  atexit([] {
    std::error_code E;
    std::filesystem::remove_all(DIR, E);
  });
}
