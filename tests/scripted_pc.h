// The scripted PC: the back end of the tests. Its keyboard interrupt thread enters keys at
// chosen moments, its adapter takes mode 6 or stays in a monochrome mode, its pause runs on a
// virtual clock, and a run's exit status, console output and screens are captured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KEY {
  enum WHEN {
    AFTER_MS,     // T real milliseconds after the previous key (or the start)
    AT_CLOCK,     // when the virtual clock reaches T milliseconds
    ON_GRAPHICS,  // when mode 6 is taken
    ON_KEYREAD,   // when the program next sleeps in the BIOS key read
    UNTIL_GRAPHICS,  // one key each T real milliseconds until mode 6 is taken
  } WHEN;
  uint32_t T = 0;
  uint16_t CODE = 0x1C0D;
};

struct SCRIPT {
  uint8_t START_MODE = 3;
  bool MONOCHROME = false;    // an adapter that cannot show mode 6
  std::vector<KEY> KEYS;
  std::vector<uint16_t> KEYS_WAITING;  // in the buffer before the run starts
};

// The page of video memory in mode 6: both banks, cga::page_size bytes.
typedef std::vector<uint8_t> SCREEN;

struct PAUSE {
  uint32_t CLOCK;  // the virtual clock when the pause began
  uint16_t MS;
  SCREEN SHOWN;    // video memory during the pause
};

struct RUN {
  int STATUS = -1;
  std::string OUT;                // standard output
  std::vector<uint8_t> MODESETS;  // every mode the adapter took, in order
  uint8_t MODE = 0;               // the mode at the end
  SCREEN LAST;                    // video memory at the exit, before the restore
  std::vector<PAUSE> PAUSES;
  int KEYS_LEFT = 0;              // keys still in the buffer at the exit
  uint32_t CLOCK = 0;
};

// Resets the machine and the program's static data, runs BODY (by default a whole
// consultation, as main() runs it) and captures what happened.
RUN RUN_SCRIPT(const SCRIPT &S, void (*BODY)() = nullptr);

// The code whose glyph a cell of a screen holds (1-based row and column), or -1.
int CELL(const SCREEN &V, int ROW, int COL);
// A row of cells decoded from column COL for LEN cells; '?' for a cell that holds no glyph.
std::string ROWTEXT(const SCREEN &V, int ROW, int COL = 1, int LEN = 80);
// Keys for a casting through the real ROLL: one every few milliseconds until the screen opens,
// so that a key which comes between two waits, and is discarded, cannot stall the casting.
std::vector<KEY> CASTING_KEYS();

// Poll counts that the casting's ROLL returns instead of waiting, one per call; empty for
// the real ROLL.
extern std::vector<uint32_t> ROLL_COUNTS;
// The next close of the data file fails, as when the disk reports an error.
extern bool FAIL_NEXT_CLOSE;
// Every read of the data file fails, as on a damaged disk.
extern bool FAIL_DATA_READS;

// A fresh directory that is the current directory while the object lives.
struct TEMPDIR {
  TEMPDIR();
  ~TEMPDIR();
  void WRITE(const std::string &NAME, const std::string &BYTES) const;
  std::string PATH;
  std::string OLD;
};
