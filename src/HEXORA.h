// SPDX-License-Identifier: MIT
// The consultation: the driver, the interpretation look-up, the string writer, video mode
// control and the title marquee, with the globals they share.
#pragma once

#include "pc.h"

extern const uint16_t NMB[64];
extern uint8_t TEXT[20][80];
extern int16_t SN;
extern int16_t ECODE;
extern int16_t OMODE;
extern uint8_t GOMSG[19];

// The whole reading, with moving lines (PC_MOVING): the cast hexagram's code, and its moving
// lines as a code (a set bit moves that line).
extern uint16_t CODE;
extern uint16_t MOVES;
// The line file's texts of the cast hexagram by place (1 to 7), each up to two rows, with
// their row counts (0: none found); the book's own words by number (1 to 4: the heading of
// the moving lines, the words for none moving, the heading of the relating hexagram, the words
// for a line without text); and whether the line file was found.
extern uint8_t LTEXT[8][2][80];
extern int16_t LN[8];
extern uint8_t WORDS[5][2][80];
extern int16_t WN[5];
extern int16_t LFOUND;

// The messages that the look-up leaves in TEXT; the data file tool shows them as the screen does.
inline constexpr uint8_t NOTFOUND[] = "No interpretation found";
inline constexpr uint8_t BADFILE[] = "\xFE\xFE\xFE FATAL \xFE\xFE\xFE Error in database file";
// The screen of the moving lines, where the line file or a text of it is missing.
inline constexpr uint8_t NOLINES[] = "No line texts found";

// The program's globals that a run changes, each by its name, place and size (HEXORA.cpp).
struct GLOBAL {
  const char *NAME;
  void *AT;
  size_t SIZE;
};
extern const GLOBAL GLOBALS[];
extern const int16_t NGLOBALS;

void TALK(uint16_t NUM);
uint8_t LINE(uint32_t COUNT, int16_t METHOD);
uint16_t RELATE(uint16_t TOTAL, uint16_t MOVED);
void TELLMOVES();
void CLEAR();
void CHANGES(uint16_t NUM, uint16_t REL);
void LFILE(int16_t NUM);
void INITGR();
void CLOSEGR();
void WRSTR(int16_t ROW, int16_t COL, const uint8_t *S);
void SFILE(int16_t NUM);
void GETLINE(uint8_t *S, PC_FILE *F);
void WAIT_KEY();
void ADDBYTE(uint8_t *S, uint8_t B);
