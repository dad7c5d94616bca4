// SPDX-License-Identifier: MIT
// The scripted PC's back end and its run harness.
#include "scripted_pc.h"

#include "FONT.h"
#include "HEXORA.h"
#include "cga.h"
#include "backend.h"
#include "options.h"

#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <unistd.h>
#include <mutex>
#include <thread>

namespace {

// Thrown by BE_QUIT and caught in run_script, so a quit deep inside the program unwinds to the
// harness instead of ending the test process.
struct ScriptExit {
  int status;
};

// Guards the script's state below, which the program's thread and the keyboard thread share. One
// condition variable serves both directions, hence notify_all throughout.
std::mutex m;
std::condition_variable cv;
std::vector<Key> keys;
size_t next;                // the next key of the script to enter
uint32_t clock_ms;
bool graphics;
// Sleeps in the key read, and on_keyread keys already entered. Such a key is due while the first
// exceeds the second, so one sleep admits one key.
uint32_t keywaits, keyreads;
bool stop;
bool monochrome;
Outcome *now;

// The program's globals as they are at load time, from the list that the program keeps of
// them, for a fresh start of each run.
const std::vector<std::vector<uint8_t>> globals_at_load = [] {
  std::vector<std::vector<uint8_t>> kept;
  for (int i = 0; i < NGLOBALS; i++) {
    const uint8_t *at = static_cast<const uint8_t *>(GLOBALS[i].AT);
    kept.emplace_back(at, at + GLOBALS[i].SIZE);
  }
  return kept;
}();

bool due(const Key &k) {
  switch (k.when) {
  case Key::at_clock: return clock_ms >= k.t;
  case Key::on_graphics: return graphics;
  case Key::on_keyread: return keywaits > keyreads;
  // Keys timed in real milliseconds are never due here, so settle() does not hold the program up
  // for them.
  case Key::after_ms:
  case Key::until_graphics: break;
  }
  return false;
}

// The keyboard interrupt: enters the script's keys, each when its moment comes.
void interrupt() {
  std::unique_lock l(m);
  while (!stop && next < keys.size()) {
    const Key k = keys[next];
    if (k.when == Key::until_graphics) {
      // A timeout enters another key and waits again; mode 6 or a stop ends the loop, and the
      // script moves on without a further key.
      while (!cv.wait_for(l, std::chrono::milliseconds(k.t), [] { return stop || graphics; }))
        PC_KEYIN(k.code);
      next++;
      cv.notify_all();
      continue;
    }
    if (k.when == Key::after_ms) {
      if (cv.wait_for(l, std::chrono::milliseconds(k.t), [] { return stop; })) break;
    } else {
      cv.wait(l, [&] { return stop || due(k); });
      if (stop) break;
      if (k.when == Key::on_keyread) keyreads++;
    }
    PC_KEYIN(k.code);
    next++;
    cv.notify_all();
  }
}

// After the program moved the clock or the mode, waits until every key due by now is in.
void settle(std::unique_lock<std::mutex> &l) {
  cv.notify_all();
  // Only the front key is tested, as keys enter strictly in script order. With at_clock keys at
  // 100 and 200, a pause that takes the clock from 0 to 250 returns once both are in.
  cv.wait(l, [] { return next >= keys.size() || !due(keys[next]); });
}

Screen video_page() {
  Screen v(cga::page_size);
  for (size_t i = 0; i < v.size(); i++) v[i] = PC_VIDEO[i].load(std::memory_order_relaxed);
  return v;
}

}  // namespace

void BE_START(int, char **) {}

bool BE_HASMODE(uint8_t mode) { return !monochrome || mode == 7; }

void BE_SETMODE(uint8_t mode) {
  std::unique_lock l(m);
  now->modesets.push_back(mode);
  if (mode == 6) {
    graphics = true;
    settle(l);
  }
}

void BE_DELAY(uint16_t ms) {
  std::unique_lock l(m);
  // Recorded before the clock moves, so the entry holds the time at which the pause began. No real
  // time is slept.
  now->pauses.push_back({clock_ms, ms, video_page()});
  clock_ms += ms;
  settle(l);
}

void BE_KEYWAIT() {
  std::unique_lock l(m);
  // Screens are kept in mode 6 only, but the sleep is counted in every mode.
  if (PC_MODE == 6) now->keyreads.push_back(video_page());
  keywaits++;
  settle(l);
  // No key will ever come: the key read ends the run as at the end of real input.
  if (next >= keys.size()) PC_NO_MORE_KEYS();
}

void BE_CONSOLE(const char *text, size_t len) { now->out.append(text, len); }

void BE_SHOW(const Frame &f) {
  std::lock_guard l(m);
  now->frames.push_back({f.graphics, f.changed_lines, f.changed_rows});
}

void BE_RESTORE() {}

void BE_QUIT(int status) { throw ScriptExit{status}; }

Outcome run_script(const Script &s, void (*body)()) {
  Outcome r;
  PC_RESET(s.start_mode);
  for (int i = 0; i < NGLOBALS; i++) memcpy(GLOBALS[i].AT, globals_at_load[size_t(i)].data(), GLOBALS[i].SIZE);
  PC_MOVING = s.moving;
  // Entered before the keyboard thread starts, so these come ahead of every key of the script.
  for (uint16_t code : s.keys_waiting) PC_KEYIN(code);
  {
    std::lock_guard l(m);
    keys = s.keys;
    next = 0;
    clock_ms = 0;
    graphics = false;
    keywaits = keyreads = 0;
    stop = false;
    monochrome = s.monochrome;
    now = &r;
  }
  std::thread keyboard(interrupt);
  try {
    if (body) {
      body();
      PC_EXIT(0);
    }
    std::vector<std::string> words = {"hexora"};
    words.insert(words.end(), s.args.begin(), s.args.end());
    // The pointers refer to the strings in words, which must not change from here on. The closing
    // null is not counted in argc.
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // What the command line asks for, as main() takes it: a usage error ends the run here.
    options::Options o = options::parse(int(words.size()), argv.data());
    if (o.action == options::Options::usage_error) PC_EXIT(options::usage_status);
    // Given any arguments, the parsed value replaces s.moving, even if they do not include
    // --moving.
    if (!s.args.empty()) PC_MOVING = o.moving;
    char *noenv[] = {nullptr};
    PC_EXIT(MAIN(int(words.size()), argv.data(), noenv));
  } catch (const ScriptExit &e) {
    r.status = e.status;
  }
  {
    std::lock_guard l(m);
    stop = true;
    r.clock_ms = clock_ms;
    now = nullptr;
  }
  cv.notify_all();
  // Joined before the buffer is examined, so that no key can arrive while the remaining ones are
  // counted.
  keyboard.join();
  r.mode = PC_MODE;
  r.last = video_page();
  // Adding the ring's length keeps the difference from going negative once the tail has wrapped; a
  // key takes two bytes. In a 32-byte ring with head 28 and tail 4, (4 - 28 + 32) % 32 = 8 bytes,
  // or 4 keys.
  r.keys_left = ((PC_KBTAIL - PC_KBHEAD + (kb_end - kb_start)) % (kb_end - kb_start)) / 2;
  return r;
}

int cell(const Screen &v, int row, int col) {
  uint8_t g[8];
  cga::read_cell([&](size_t at) { return v[at]; }, row - 1, col - 1, g);
  // Tried first so that a blank cell reads as a space even if a lower code has the same glyph.
  // Among other identical glyphs the lowest code wins.
  if (memcmp(g, GLYPHS + 8 * 0x20, 8) == 0) return 0x20;
  for (int c = 0; c < 256; c++)
    if (memcmp(g, GLYPHS + 8 * c, 8) == 0) return c;
  return -1;
}

std::string rowtext(const Screen &v, int row, int col, int len) {
  std::string s;
  for (int c = col; c < col + len; c++) {
    int code = cell(v, row, c);
    // One raw font code per cell, not UTF-8, so index i of the result is column col + i.
    s += code < 0 ? '?' : char(code);
  }
  return s;
}

std::vector<Key> casting_keys() { return {Key{Key::until_graphics, 3}}; }

std::vector<uint32_t> roll_counts;
bool fail_next_close;
bool fail_data_reads;

// These names follow the linker's --wrap option applied to the mangled name of ROLL(). A change to
// its parameters changes that name, and the wrapper must follow.
extern "C" uint32_t __real__Z4ROLLv();
extern "C" uint32_t __wrap__Z4ROLLv() {
  if (roll_counts.empty()) return __real__Z4ROLLv();
  uint32_t n = roll_counts.front();
  roll_counts.erase(roll_counts.begin());
  return n;
}

// Whether FD is open on a file named hexora.dat, in any letter case.
static bool data_file(int fd) {
  char link[4096];
  // readlink adds no terminator, so one byte is held back for it.
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
  if (n < 0) return false;
  link[n] = 0;
  const char *base = strrchr(link, '/');
  return base && strcasecmp(base + 1, "hexora.dat") == 0;
}

extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
  // Looked up before the close, because the /proc entry disappears with the descriptor. The file
  // is really closed even when failure is reported.
  bool fail = fail_next_close && data_file(fd);
  int r = __real_close(fd);
  if (!fail) return r;
  fail_next_close = false;
  errno = EIO;
  return -1;
}

extern "C" ssize_t __real_read(int fd, void *buf, size_t n);
extern "C" ssize_t __wrap_read(int fd, void *buf, size_t n) {
  if (fail_data_reads && data_file(fd)) {
    errno = EIO;
    return -1;
  }
  return __real_read(fd, buf, n);
}

TempDir::TempDir() {
  char buf[4096];
  old = getcwd(buf, sizeof buf) ? buf : ".";
  std::string pattern = (std::filesystem::temp_directory_path() / "hexora-test-XXXXXX").string();
  // mkdtemp fills in the X's within pattern itself and returns that buffer, which path then
  // copies.
  path = mkdtemp(pattern.data());
  if (chdir(path.c_str()) != 0) abort();
}

TempDir::~TempDir() {
  // Leaves the directory before deleting it, so the process is not left in one that no longer
  // exists.
  if (chdir(old.c_str()) != 0) abort();
  std::filesystem::remove_all(path);
}

void TempDir::write(const std::string &name, const std::string &bytes) const {
  FILE *fp = fopen((path + "/" + name).c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), fp);
  fclose(fp);
}
