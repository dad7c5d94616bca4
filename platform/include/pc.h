// SPDX-License-Identifier: MIT
// The PC services that the program modules use: video memory and the video mode, the BIOS
// keyboard buffer and key read, the console, the pause, the data file and the process exit.
// Every back end offers the same services; the modules see nothing but this header.
#pragma once

#include <atomic>
#include <cstdint>

// Video memory: segment B800h, 64 KiB. An address in it is a 16-bit offset, so nothing the
// program computes can reach outside video memory. Bytes are relaxed atomics, so that any thread
// may read them while the program stores.
typedef uint16_t VPTR;
extern std::atomic<uint8_t> PC_VIDEO[0x10000];

inline void PC_POKEB(VPTR OFS, uint8_t B) { PC_VIDEO[OFS].store(B, std::memory_order_relaxed); }

// Video BIOS: read the mode (int 10h, 0Fh) and set a mode (int 10h, 00h). Setting mode 6
// clears the screen; a mode the adapter cannot show is not taken.
uint8_t PC_GETMODE();
void PC_SETMODE(uint8_t MODE);

// BIOS keyboard buffer, head and tail words of the BIOS data area. Equal means empty; the
// keyboard interrupt moves the tail when a key arrives; tail := head discards waiting keys.
extern std::atomic<uint16_t> PC_KBHEAD;
extern std::atomic<uint16_t> PC_KBTAIL;

#ifdef __EMSCRIPTEN__
// In the browser the head is read in a shape that keeps the engine from unrolling the poll
// loop, where the engine would (machine.cpp says why). The answer is the same for the whole
// run, so the compiler asks once and makes ROLL's loop twice, one for each answer.
bool PC_LOOPS_KEPT() noexcept __attribute__((const));
inline uint16_t PC_GETHEAD() {
  uint16_t H = PC_KBHEAD.load(std::memory_order_relaxed);
  if (!PC_LOOPS_KEPT()) {
    // Never taken: a head word is an offset into the buffer, always even. The loop in it is
    // what the engine sees.
    if (H & 1) [[unlikely]]
      while (PC_KBHEAD.load(std::memory_order_relaxed) == H) {}
  }
  return H;
}
inline uint16_t PC_GETTAIL() { return PC_KBTAIL.load(std::memory_order_relaxed); }
#else
// A poll of ROLL begins with the head's read, and the fence before it lets the read begin only
// once every instruction before it has completed: no two polls are ever in flight together,
// so they follow one another at one steady pace, wherever the loop lies in the code. Polls
// that overlap fall at times, at any code layout, into a rhythm of uneven pairs, and then the
// parity of the count leans, to 0.35 or 0.69 in a spell (bench/fairness_layouts.cpp).
inline uint16_t PC_GETHEAD() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("lfence" ::: "memory");
#elif defined(__aarch64__)
  asm volatile("isb" ::: "memory");
#endif
  return PC_KBHEAD.load(std::memory_order_relaxed);
}
inline uint16_t PC_GETTAIL() { return PC_KBTAIL.load(std::memory_order_relaxed); }
#endif
inline void PC_SETTAIL(uint16_t V) { PC_KBTAIL.store(V, std::memory_order_relaxed); }

// Console status test: non-zero while a keystroke waits; it stays waiting.
int PC_KBHIT();
// BIOS key read (int 16h, 00h): sleeps until a key is waiting, removes it, returns its code.
uint16_t PC_GETKEY();

// A pause of about MS milliseconds.
void PC_DELAY(uint16_t MS);

// Formatted console output to standard output.
void PC_PRINTF(const char *FMT, ...) __attribute__((format(printf, 1, 2)));

// The data file, read as DOS text mode reads it: CR bytes dropped, the first 1Ah ends it.
// The bytes read ahead, already as text mode gives them, are in view: taking one costs a
// compare and a load, so a look-up reads a huge file as fast as the disk gives it.
struct PC_FILE {
  const uint8_t *AT = nullptr, *LIMIT = nullptr;
};
PC_FILE *PC_FOPEN(const char *NAME);   // no file: nullptr
int PC_FREFILL(PC_FILE *F);            // PC_FGETC once the bytes in view are taken
inline int PC_FGETC(PC_FILE *F) {      // 0 to 255, or PC_EOF at the end or on a failed read
  return F->AT < F->LIMIT ? *F->AT++ : PC_FREFILL(F);
}
int PC_FEOF(PC_FILE *F);               // non-zero once a read has met the end of the file
int PC_FERROR(PC_FILE *F);             // non-zero once a read has failed
int PC_FCLOSE(PC_FILE *F);             // 0, or non-zero when the close failed
constexpr int PC_EOF = -1;

// Process exit: output flushed, the display put back, the status's low 8 bits as exit code.
[[noreturn]] void PC_EXIT(int STATUS);

// What the command line asked of the reading, set before MAIN: 0, the first hexagram alone;
// 1, its moving lines by three coins; 2, by yarrow stalks.
extern int PC_MOVING;

// The program's entry, which the platform's main() calls; its result is the exit status.
int MAIN(int ARGC, char **ARGV, char **ENVP);
