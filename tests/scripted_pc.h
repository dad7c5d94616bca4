// SPDX-License-Identifier: MIT
// The scripted PC: the back end of the tests. Its keyboard interrupt thread enters keys at
// chosen moments, its adapter takes mode 6 or stays in a monochrome mode, its pause runs on a
// virtual clock, and a run's exit status, console output and screens are captured.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

struct Key {
  enum When {
    after_ms,     // t real milliseconds after the previous key (or the start)
    at_clock,     // when the virtual clock reaches t milliseconds
    on_graphics,  // when mode 6 is taken
    on_keyread,   // when the program next sleeps in the BIOS key read
    until_graphics,  // one key each t real milliseconds until mode 6 is taken
  } when;
  uint32_t t = 0;
  uint16_t code = 0x1C0D;
};

struct Script {
  uint8_t start_mode = 3;
  bool monochrome = false;    // an adapter that cannot show mode 6
  std::vector<Key> keys;
  std::vector<uint16_t> keys_waiting;  // in the buffer before the run starts
  int moving = 0;                      // PC_MOVING: the command line's method of moving lines
  // The command line after the program's name, "hexora": read by the options' table as main()
  // reads it (--moving sets PC_MOVING, over `moving`), then given to MAIN.
  std::vector<std::string> args;
};

// The page of video memory in mode 6: both banks, cga::page_size bytes.
typedef std::vector<uint8_t> Screen;

struct Pause {
  uint32_t clock_ms;  // the virtual clock when the pause began
  uint16_t ms;
  Screen screen;    // video memory during the pause
};

// A frame the machine handed the display: its kind, and what changed since the one before.
struct Shown {
  bool graphics;
  std::bitset<200> lines;  // mode 6: the scan lines
  std::bitset<25> rows;    // a text mode: the console's rows
};

struct Outcome {
  int status = -1;
  std::string out;                // standard output
  std::vector<uint8_t> modesets;  // every mode the adapter took, in order
  uint8_t mode = 0;               // the mode at the end
  Screen last;                    // video memory at the exit, before the restore
  std::vector<Pause> pauses;
  std::vector<Screen> keyreads;   // video memory each time the key read sleeps
  std::vector<Shown> frames;      // every frame handed, in order
  int keys_left = 0;              // keys still in the buffer at the exit
  uint32_t clock_ms = 0;
};

// Resets the machine and the program's globals (every one its list GLOBALS names), runs body (by default a whole
// consultation, as main() runs it) and captures what happened.
Outcome run_script(const Script &s, void (*body)() = nullptr);

// The code whose glyph a cell of a screen holds (1-based row and column), or -1.
int cell(const Screen &v, int row, int col);
// A row of cells decoded from column col for len cells; '?' for a cell that holds no glyph.
std::string rowtext(const Screen &v, int row, int col = 1, int len = 80);
// Keys for a casting through the real ROLL: one every few milliseconds until the screen opens,
// so that a key which comes between two waits, and is discarded, cannot stall the casting.
std::vector<Key> casting_keys();

// Poll counts that the casting's ROLL returns instead of waiting, one per call; empty for
// the real ROLL.
extern std::vector<uint32_t> roll_counts;
// The next close of the data file fails, as when the disk reports an error.
extern bool fail_next_close;
// Every read of the data file fails, as on a damaged disk.
extern bool fail_data_reads;

// A fresh directory that is the current directory while the object lives.
struct TempDir {
  TempDir();
  ~TempDir();
  void write(const std::string &name, const std::string &bytes) const;
  std::string path;
  std::string old;
};
