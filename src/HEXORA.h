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

// The messages that the look-up leaves in TEXT; the data file tool shows them as the screen does.
inline constexpr uint8_t NOTFOUND[] = "No interpretation found";
inline constexpr uint8_t BADFILE[] = "\xFE\xFE\xFE FATAL \xFE\xFE\xFE Error in database file";

void TALK(uint16_t NUM);
void INITGR();
void CLOSEGR();
void WRSTR(int16_t ROW, int16_t COL, const uint8_t *S);
void SFILE(int16_t NUM);
void GETLINE(uint8_t *S, PC_FILE *F);
void WAIT_KEY();
void ADDBYTE(uint8_t *S, uint8_t B);
