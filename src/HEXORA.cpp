// Hexora: one consultation of the Book of Changes. Six key presses cast a hexagram; the
// graphics screen shows its interpretation from "hexora.dat" under a banner, and the title
// scrolls in until a key closes the screen.
#include "HEXORA.h"

#include "FONT.h"
#include "HEXORA_A.h"

#include <array>
#include <cstring>
#include <string>

// King Wen number of each hexagram code: row = lower trigram (code bits 5-3), column = upper
// trigram (bits 2-0); trigrams 0 Heaven, 1 Lake, 2 Fire, 3 Thunder, 4 Wind, 5 Water,
// 6 Mountain, 7 Earth.
const uint16_t NMB[64] = {
    1,  43, 14, 34, 9,  5,  26, 11,  //
    10, 58, 38, 54, 61, 60, 41, 19,  //
    13, 49, 30, 55, 37, 63, 22, 36,  //
    25, 17, 21, 51, 42, 3,  27, 24,  //
    44, 28, 50, 32, 57, 48, 18, 46,  //
    6,  47, 64, 40, 59, 29, 4,  7,   //
    33, 31, 56, 62, 53, 39, 52, 15,  //
    12, 45, 35, 16, 20, 8,  23, 2,
};

uint8_t TEXT[20][80];
int16_t SN;
int16_t ECODE;
int16_t OMODE;

// "■ КНИГА ПЕРЕМЕН ■" with room for the blank that WAIT_KEY appends.
uint8_t GOMSG[19] = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE";

static const uint8_t NOFILE[] = "Unable to open data file";
static const uint8_t NOCLOSE[] = "\xFE\xFE\xFE FATAL \xFE\xFE\xFE Unable to close database file";

// One banner row: the corners at columns 1 and 80 and the bar at column 55, with the two
// fields between them, each a blank, its text, and blanks to the end of the field.
constexpr std::array<uint8_t, 81> BANNER(uint8_t LEFT, uint8_t BAR, uint8_t RIGHT, uint8_t FILL,
                                         const char *FIELD1, const char *FIELD2) {
  std::array<uint8_t, 81> R{};
  for (int I = 0; I < 80; I++) R[I] = FILL;
  R[0] = LEFT;
  R[54] = BAR;
  R[79] = RIGHT;
  for (int I = 0; FIELD1[I]; I++) R[2 + I] = uint8_t(FIELD1[I]);
  for (int I = 0; FIELD2[I]; I++) R[56 + I] = uint8_t(FIELD2[I]);
  return R;
}

constexpr size_t FIELDLEN(const char *S) { return std::char_traits<char>::length(S); }

constexpr const char TITLE[] = "HEXORA - the Book of Changes, cast by your own hand";
constexpr const char PUBLISHER[] = "Free software, 2026";
static_assert(FIELDLEN(TITLE) <= 52 && FIELDLEN(PUBLISHER) <= 23, "a field overflows its frame");

static constexpr auto BANNER1 = BANNER(0xC9, 0xD1, 0xBB, 0xCD, "", "");
static constexpr auto BANNER2 = BANNER(0xBA, 0xB3, 0xBA, ' ', TITLE, PUBLISHER);
static constexpr auto BANNER3 = BANNER(0xC8, 0xCF, 0xBC, 0xCD, "", "");

int MAIN(int, char **, char **) {
  PC_PRINTF("Please press for six times any key...\n");
  uint16_t TOTAL = 0;
  for (uint16_t I = 0; I < 6; I++) {
    uint32_t RESULT = ROLL();
    if (RESULT & 1) TOTAL |= uint16_t(1u << (5 - I));
  }
  TALK(NMB[TOTAL]);
  return 0;
}

void TALK(uint16_t NUM) {
  INITGR();
  // 1 would mean no CGA adapter at all. INITGR tells only whether mode 6 was taken, so it never
  // gives 1; the answer stays for a start-up that can tell the adapters apart.
  if (ECODE == 1) {
    PC_PRINTF("Sorry, but this program works on CGA monitor only\n");
    PC_EXIT(1);
  }
  if (ECODE == 2) {
    PC_PRINTF("Sorry, but I can't initialize graphics mode.\n");
    PC_PRINTF("Remember, please, result : %d\n", NUM);
    PC_EXIT(2);
  }
  WRSTR(23, 1, BANNER1.data());
  WRSTR(24, 1, BANNER2.data());
  WRSTR(25, 1, BANNER3.data());
  SFILE(int16_t(NUM));
  for (int16_t K = 0; K < SN; K++) WRSTR(int16_t(K + 1), 1, TEXT[K]);
  KBFLUSH();
  WAIT_KEY();
  CLOSEGR();
}

void INITGR() {
  OMODE = PC_GETMODE();
  PC_SETMODE(6);
  uint8_t MODE = PC_GETMODE();
  ECODE = 0;
  if (MODE != 6) {
    PC_SETMODE(uint8_t(OMODE));
    ECODE = 2;
  }
}

void CLOSEGR() { PC_SETMODE(uint8_t(OMODE)); }

// From the top byte of column 80 to the top byte of column 1 a row down: a row of cells is four
// scan-line groups of 80 bytes, less the 79 columns just drawn.
static const uint16_t NEXTROW = 4 * 80 - 79;

// Draws the string from the given cell on; past column 80 it goes on at column 1 of the next
// row. No byte has a control meaning.
void WRSTR(int16_t ROW, int16_t COL, const uint8_t *S) {
  VPTR ADDR = VADDR(ROW, COL);
  int16_t C = COL;
  for (; *S; S++) {
    PCHAR(ADDR, FONT + 8 * *S);
    C++;
    if (C > 80) {
      ADDR += NEXTROW;
      C = 1;
    } else {
      ADDR += 1;
    }
  }
}

static void FATAL(PC_FILE *F) {
  memcpy(TEXT[0], BADFILE, sizeof BADFILE);
  SN = 1;
  if (PC_FCLOSE(F)) {
    memcpy(TEXT[1], NOCLOSE, sizeof NOCLOSE);
    SN = 2;
  }
}

static void MISSING(PC_FILE *F) {
  SN = 1;
  PC_FCLOSE(F);
  memcpy(TEXT[0], NOTFOUND, sizeof NOTFOUND);
}

// Looks up hexagram NUM in "hexora.dat": its lines into TEXT and their count into SN, or a
// message there when the record is missing or the file is damaged.
void SFILE(int16_t NUM) {
  PC_FILE *F = PC_FOPEN("hexora.dat");
  if (!F) {
    WRSTR(1, 1, NOFILE);
    PC_GETKEY();
    CLOSEGR();
    PC_EXIT(3);
  }
  for (;;) {
    if (PC_FEOF(F)) return MISSING(F);
    int16_t N = int16_t(PC_FGETC(F) - 64);
    int16_t LEN = int16_t(PC_FGETC(F) - 64);
    int C;
    do C = PC_FGETC(F);
    while (C != '\n' && C != PC_EOF);
    if (PC_FERROR(F)) return FATAL(F);
    if (PC_FEOF(F)) return MISSING(F);
    if (N < 0 || N > 64 || LEN < 0 || LEN > 18) return FATAL(F);
    SN = LEN;
    for (int16_t I = 0; I < LEN; I++) GETLINE(TEXT[I], F);
    if (PC_FERROR(F)) return FATAL(F);
    if (N == NUM) {
      PC_FCLOSE(F);
      return;
    }
  }
}

// Reads one line into a row of TEXT: its first 79 bytes and a NUL; the rest of a longer line
// is dropped up to its LF, so it cannot run into the next rows.
void GETLINE(uint8_t *S, PC_FILE *F) {
  int LEN = 0;
  if (!PC_FEOF(F)) {
    for (;;) {
      int C = PC_FGETC(F);
      if (C == '\n' || C == PC_EOF) break;
      if (LEN < 79) S[LEN++] = uint8_t(C);
    }
  }
  S[LEN] = 0;
}

// The title slides along row 21 from the right edge to the middle, one column each 125 ms,
// unless a key is waiting; then one key is read.
void WAIT_KEY() {
  int16_t N = int16_t(strlen(reinterpret_cast<char *>(GOMSG)));
  int16_t COL = int16_t(81 - N);
  int16_t STOP = int16_t(40 - N / 2);
  ADDBYTE(GOMSG, ' ');
  while (!PC_KBHIT() && COL > STOP) {
    WRSTR(21, COL, GOMSG);
    COL--;
    PC_DELAY(125);
  }
  PC_GETKEY();
}

void ADDBYTE(uint8_t *S, uint8_t B) {
  while (*S) S++;
  S[0] = B;
  S[1] = 0;
}
