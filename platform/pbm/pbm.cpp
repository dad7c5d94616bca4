// SPDX-License-Identifier: MIT
// The PBM back end (hexora-pbm), a test fixture: each screen of mode 6 is written as a PBM
// image of 640x200 pixels, 0001.pbm, 0002.pbm and on, into the folder that HEXORA_PBM_DIR
// names; the console stays on standard output, and the keys come from standard input. Without
// that folder mode 6 cannot be shown, and the result is printed instead.
#include "backend.h"
#include "keys.h"
#include "signals.h"
#include "tty.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folder;            // where the images go; "" when nowhere
std::string no_folder_why;     // why not, when nowhere
int written = 0;               // images written so far
std::atomic<bool> restored{false};
uint8_t image[cga::height][cga::pitch];  // the last page, scan line by scan line, top first

void take_folder() {
  const char *dir = getenv("HEXORA_PBM_DIR");
  struct stat st;
  if (!dir || !*dir)
    no_folder_why = "HEXORA_PBM_DIR names no folder for the screens";
  else if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
    no_folder_why = std::string("HEXORA_PBM_DIR: ") + dir + " is no folder";
  else
    folder = dir;
}

// The image in a file of its own, written whole under a passing name and then renamed, so a
// reader never finds half an image.
void write_image() {
  char name[16];
  snprintf(name, sizeof name, "%04d.pbm", ++written);
  std::string path = folder + "/" + name, part = path + ".part";
  FILE *f = fopen(part.c_str(), "wb");
  bool ok = f && fprintf(f, "P4\n%d %d\n", cga::width, cga::height) > 0 &&
            fwrite(image, sizeof image, 1, f) == 1;
  if (f && fclose(f) != 0) ok = false;
  if (ok && rename(part.c_str(), path.c_str()) == 0) return;
  PC_NOTE("hexora: cannot write " + path + ": " + strerror(errno));
  unlink(part.c_str());
}

}  // namespace

// The folder from the environment; signals on a thread of the core's; the keys of standard
// input, one at a time where it is a terminal.
void BE_START(int, char **) {
  take_folder();
  signals::take_on_own_thread();
  tty::enter_keyboard_mode(STDIN_FILENO);
  keyboard_start(STDIN_FILENO, nullptr);
}

bool BE_HASMODE(uint8_t mode) {
  if (mode != 6) return is_text_mode(mode);
  return folder.empty() ? PC_CANNOT_SHOW(no_folder_why) : true;
}

void BE_SETMODE(uint8_t) {}

// A PBM row is a scan line as mode 6 keeps it: 80 bytes, bit 7 the leftmost pixel, a set bit
// black ink on the paper; so the lit pixels are the set bits, and only the changed lines are
// copied over the last page.
void BE_SHOW(const Frame &frame) {
  if (!frame.graphics || restored) return;
  for (int y = 0; y < cga::height; y++)
    if (frame.changed_lines[size_t(y)]) memcpy(image[y], frame.video + cga::line_offset(y), cga::pitch);
  write_image();
}

void BE_DELAY(uint16_t ms) { usual::delay(ms); }

void BE_KEYWAIT() {}

void BE_CONSOLE(const char *text, size_t len) { usual::console(text, len); }

// Nothing is shown to put back but the keyboard's modes; no image is begun after this.
void BE_RESTORE() {
  restored = true;
  tty::restore();
}

void BE_QUIT(int status) { usual::quit(status); }
