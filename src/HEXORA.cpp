// SPDX-License-Identifier: MIT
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

uint16_t CODE;
uint16_t MOVES;
uint8_t LTEXT[8][2][80];
int16_t LN[8];
uint8_t WORDS[5][2][80];
int16_t WN[5];
int16_t LFOUND;

// "■ КНИГА ПЕРЕМЕН ■" with room for the blank that WAIT_KEY appends.
uint8_t GOMSG[19] = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE";

// Every global that a run changes, of all three modules: a fresh start in the same process (the
// tests run many consultations in one) sets each back as it was at load. A new global goes
// here with it; the tests find any that is not.
const GLOBAL GLOBALS[] = {
    {"TEXT", TEXT, sizeof TEXT},   {"SN", &SN, sizeof SN},       {"ECODE", &ECODE, sizeof ECODE},
    {"OMODE", &OMODE, sizeof OMODE}, {"CODE", &CODE, sizeof CODE}, {"MOVES", &MOVES, sizeof MOVES},
    {"LTEXT", LTEXT, sizeof LTEXT}, {"LN", LN, sizeof LN},       {"WORDS", WORDS, sizeof WORDS},
    {"WN", WN, sizeof WN},         {"LFOUND", &LFOUND, sizeof LFOUND},
    {"GOMSG", GOMSG, sizeof GOMSG},
};
const int16_t NGLOBALS = sizeof GLOBALS / sizeof GLOBALS[0];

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
  MOVES = 0;
  for (uint16_t I = 0; I < 6; I++) {
    uint32_t RESULT = ROLL();
    if (RESULT & 1) TOTAL |= uint16_t(1u << (5 - I));
    if (PC_MOVING) {
      uint8_t VALUE = LINE(RESULT, int16_t(PC_MOVING));
      if (VALUE == 6 || VALUE == 9) MOVES |= uint16_t(1u << (5 - I));
    }
  }
  CODE = TOTAL;
  TALK(NMB[TOTAL]);
  return 0;
}

// The value of a line from its poll count: the parity makes it yin (odd) or yang as ever, and
// the next bits, as even as the lowest, say whether it moves. Three coins: bits 1 and 2 both
// set, a quarter of each kind. Yarrow stalks: bits 1 to 3 as V, a yin line when V is 0, a
// yang line when V is 2 or less. 6 old yin, 7 young yang, 8 young yin, 9 old yang.
uint8_t LINE(uint32_t COUNT, int16_t METHOD) {
  int YIN = COUNT & 1;
  int OLD;
  if (METHOD == 2) {
    uint32_t V = COUNT >> 1 & 7;
    OLD = YIN ? V == 0 : V <= 2;
  } else {
    OLD = (COUNT & 6) == 6;
  }
  return uint8_t(YIN ? (OLD ? 6 : 8) : (OLD ? 9 : 7));
}

// The relating hexagram: the cast one with every moving line turned into its opposite.
uint16_t RELATE(uint16_t TOTAL, uint16_t MOVED) { return NMB[(TOTAL ^ MOVED) & 63]; }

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
    if (PC_MOVING) TELLMOVES();
    PC_EXIT(2);
  }
  WRSTR(23, 1, BANNER1.data());
  WRSTR(24, 1, BANNER2.data());
  WRSTR(25, 1, BANNER3.data());
  SFILE(int16_t(NUM));
  for (int16_t K = 0; K < SN; K++) WRSTR(int16_t(K + 1), 1, TEXT[K]);
  KBFLUSH();
  if (PC_MOVING) {
    // The title scrolls in once, on the last screen; the ones before it close on a key.
    PC_GETKEY();
    uint16_t REL = RELATE(CODE, MOVES);
    CHANGES(NUM, REL);
    KBFLUSH();
    if (MOVES) {
      PC_GETKEY();
      CLEAR();
      for (int16_t K = 0; K < SN; K++) WRSTR(int16_t(K + 1), 1, TEXT[K]);
      KBFLUSH();
    }
  }
  WAIT_KEY();
  CLOSEGR();
}

// The fallback's third line: the moving places from the bottom, and where they lead.
void TELLMOVES() {
  if (!MOVES) {
    PC_PRINTF("Moving lines : none\n");
    return;
  }
  PC_PRINTF("Moving lines :");
  for (int16_t I = 0; I < 6; I++)
    if (MOVES & (1u << (5 - I))) PC_PRINTF(" %d", I + 1);
  PC_PRINTF(", relating result : %d\n", RELATE(CODE, MOVES));
}

static const uint8_t BLANKS[81] =
    "                                                                                ";

// Blanks over the rows of text: the banner stays, and nothing has been drawn below row 18.
void CLEAR() {
  for (int16_t R = 1; R <= 18; R++) WRSTR(R, 1, BLANKS);
}

// Draws at most the cells left in the row from COL, so a long line never runs into the next.
static void WRROW(int16_t ROW, int16_t COL, const uint8_t *S) {
  uint8_t ROWBUF[81];
  int16_t N = 0;
  while (S[N] && N < 81 - COL) {
    ROWBUF[N] = S[N];
    N++;
  }
  ROWBUF[N] = 0;
  WRSTR(ROW, COL, ROWBUF);
}

// The figure's lines, as the books draw theirs, and the marks of the moving ones: a circle for
// an old yang line, a cross for an old yin one.
static const uint8_t YANGLINE[] = "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC";
static const uint8_t YINLINE[] = "\xDC\xDC\xDC  \xDC\xDC\xDC";
static const uint8_t OLDYANG[] = "\x09";
static const uint8_t OLDYIN[] = "x";
static const uint8_t RELMARK[] = "\x1A";  // an arrow, where the book has no word for it

// The rows of a record of the line file from ROW on, at column 14; gives the next free row.
static int16_t LROWS(int16_t ROW, uint8_t (*ROWS)[80], int16_t N) {
  for (int16_t I = 0; I < N; I++) WRROW(int16_t(ROW + I), 14, ROWS[I]);
  return int16_t(ROW + N);
}

// The screen of the moving lines: the heading, the figure with its moving lines marked, each
// moving line's text from the bottom up, and the relating hexagram's first line; with no
// moving line the book's words for that. Leaves the relating hexagram's record in TEXT.
void CHANGES(uint16_t NUM, uint16_t REL) {
  CLEAR();
  LFILE(int16_t(NUM));
  if (WN[1]) WRROW(1, 1, WORDS[1][0]);
  for (int16_t P = 1; P <= 6; P++) {
    uint16_t BIT = uint16_t(1u << (6 - P));
    int16_t ROW = int16_t(9 - P);
    WRSTR(ROW, 3, CODE & BIT ? YINLINE : YANGLINE);
    if (MOVES & BIT) WRSTR(ROW, 12, CODE & BIT ? OLDYIN : OLDYANG);
  }
  int16_t ROW = 3;
  if (!LFOUND) {
    WRROW(ROW, 14, NOLINES);
  } else if (!MOVES) {
    if (WN[2]) LROWS(ROW, WORDS[2], WN[2]);
    else WRROW(ROW, 14, NOLINES);
  } else {
    for (int16_t P = 1; P <= 7; P++) {
      int16_t WANTED = P < 7 ? (MOVES & (1u << (6 - P))) != 0 : MOVES == 63 && (NUM == 1 || NUM == 2);
      if (!WANTED) continue;
      if (LN[P]) ROW = LROWS(ROW, LTEXT[P], LN[P]);
      else if (WN[4]) ROW = LROWS(ROW, WORDS[4], 1);
      else WRROW(ROW++, 14, NOLINES);
    }
  }
  if (!MOVES) return;
  SFILE(int16_t(REL));
  // The heading, then the record's first row, which names the hexagram ("44. Gou - ..."); the
  // number goes before a row that does not begin with it, as a message of the look-up.
  uint8_t LINE18[81];
  uint8_t NAME[4];
  int16_t LEN = 0;
  if (REL >= 10) NAME[LEN++] = uint8_t('0' + REL / 10);
  NAME[LEN++] = uint8_t('0' + REL % 10);
  NAME[LEN++] = '.';
  NAME[LEN] = 0;
  const uint8_t *FIRST = SN > 0 ? TEXT[0] : BLANKS + 80;
  int16_t NAMED = strncmp(reinterpret_cast<const char *>(FIRST), reinterpret_cast<const char *>(NAME), size_t(LEN)) == 0;
  int16_t N = 0;
  for (const uint8_t *S = WN[3] ? WORDS[3][0] : RELMARK; *S && N < 79; S++) LINE18[N++] = *S;
  if (N < 79) LINE18[N++] = ' ';
  for (const uint8_t *S = NAME; !NAMED && *S && N < 79; S++) LINE18[N++] = *S;
  if (!NAMED && *FIRST && N < 79) LINE18[N++] = ' ';
  for (const uint8_t *S = FIRST; *S && N < 79; S++) LINE18[N++] = *S;
  LINE18[N] = 0;
  WRSTR(18, 1, LINE18);
}

// Looks up the line texts of hexagram NUM and the book's words in "hexora.lin", the line file
// beside the data file. Its records are as the data file's, but for a header of three bytes:
// 40h + the hexagram (0 for the book's words), 40h + the place (1 to 6, 7 for the text of all
// lines moving) and 40h + the count of text lines (0 to 2). The first record of each place is
// the one; a missing file leaves LFOUND 0, a damaged one ends the reading where it is.
void LFILE(int16_t NUM) {
  memset(LN, 0, sizeof LN);
  memset(WN, 0, sizeof WN);
  LFOUND = 0;
  PC_FILE *F = PC_FOPEN("hexora.lin");
  if (!F) return;
  LFOUND = 1;
  uint8_t SKIP[80];
  for (;;) {
    if (PC_FEOF(F)) break;
    int16_t N = int16_t(PC_FGETC(F) - 64);
    int16_t P = int16_t(PC_FGETC(F) - 64);
    int16_t LEN = int16_t(PC_FGETC(F) - 64);
    int C;
    do C = PC_FGETC(F);
    while (C != '\n' && C != PC_EOF);
    if (PC_FERROR(F) || PC_FEOF(F)) break;
    if (N < 0 || N > 64 || P < 0 || P > 7 || LEN < 0 || LEN > 2) break;
    int16_t *COUNT = N == 0 && P <= 4 ? &WN[P] : N == NUM ? &LN[P] : nullptr;
    uint8_t (*ROWS)[80] = N == 0 && P <= 4 ? WORDS[P] : LTEXT[P];
    int16_t TAKE = COUNT && !*COUNT;
    for (int16_t I = 0; I < LEN; I++) GETLINE(TAKE ? ROWS[I] : SKIP, F);
    if (PC_FERROR(F)) break;
    if (TAKE) *COUNT = LEN;
  }
  PC_FCLOSE(F);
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
