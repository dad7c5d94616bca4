// The data file as the program reads it, and what check finds wrong with it.
#include "datafile.h"

#include "cp866.h"

#include "HEXORA.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

static_assert(std::size(TEXT[0]) == DAT_SHOWN_BYTES + 1, "a row of TEXT holds the shown bytes and a NUL");
static_assert(std::size(TEXT) >= DAT_MAX_LINES, "TEXT holds a whole record");
static_assert(std::size(NMB) == DAT_HEXAGRAMS, "every hexagram has its code");

const std::string DAT_NOTFOUND = reinterpret_cast<const char *>(NOTFOUND);
const std::string DAT_BADFILE = reinterpret_cast<const char *>(BADFILE);

std::string DAT_HEX(int B) {
  char S[8];
  snprintf(S, sizeof S, "%02Xh", B);
  return S;
}

static const std::string FIRST_BYTE = DAT_HEX(DAT_BIAS);
static const std::string LAST_NUMBER_BYTE = DAT_HEX(DAT_BIAS + DAT_HEXAGRAMS);
static const std::string LAST_COUNT_BYTE = DAT_HEX(DAT_BIAS + DAT_MAX_LINES);
static const std::string MAX_LINES = std::to_string(DAT_MAX_LINES);

namespace {

// PC_FGETC over the bytes: CR bytes dropped, the first 1Ah ends the file, END set once a read
// has met the end. Keeps the line and the column of the next byte.
struct TEXTREAD {
  const std::string &BYTES;
  size_t AT = 0;
  bool END = false;
  bool AFTER_LF = true;
  int LINE = 1;
  int COLUMN = 1;
  size_t MARK = std::string::npos;
  int MARK_LINE = 0, MARK_COLUMN = 0;

  int GETC() {
    while (!END) {
      if (AT == BYTES.size()) {
        END = true;
        break;
      }
      unsigned char C = BYTES[AT++];
      if (C == '\r') continue;
      if (C == 0x1A) {
        END = true;
        MARK = AT;
        MARK_LINE = LINE;
        MARK_COLUMN = COLUMN;
        break;
      }
      AFTER_LF = C == '\n';
      if (AFTER_LF) {
        LINE++;
        COLUMN = 1;
      } else {
        COLUMN++;
      }
      return C;
    }
    return -1;
  }

  // GETLINE: the line's bytes up to its LF, none once the file has ended. True when the file
  // still held some of the line.
  bool GETLINE(std::string &S) {
    if (END) return false;
    bool THERE = false;
    for (int C; (C = GETC()) != -1;) {
      THERE = true;
      if (C == '\n') break;
      S += char(C);
    }
    return THERE;
  }
};

}  // namespace

// The steps of SFILE: the end tested before each header, the header line read whole and the
// end tested again, then the header's range; the record's lines; and on to the next record,
// for every record, not only up to the one asked for.
DAT_FILE READ_DAT(const std::string &BYTES) {
  DAT_FILE F;
  TEXTREAD R{BYTES};
  for (;;) {
    if (R.END) break;
    int LINE = R.LINE;
    int B1 = R.GETC();
    int B2 = R.GETC();
    std::string TAIL;
    for (int C; (C = R.GETC()) != '\n' && C != -1;) TAIL += char(C);
    if (R.END) {
      if (B1 != -1) {
        F.STOP = DAT_FILE::CUT_HEADER;
        F.STOP_LINE = LINE;
        F.NUMBER_BYTE = B1;
        F.COUNT_BYTE = B2;
      }
      break;
    }
    int N = B1 - DAT_BIAS, LEN = B2 - DAT_BIAS;
    if (N < 0 || N > DAT_HEXAGRAMS || LEN < 0 || LEN > DAT_MAX_LINES) {
      F.STOP = DAT_FILE::BAD_HEADER;
      F.STOP_LINE = LINE;
      F.NUMBER_BYTE = B1;
      F.COUNT_BYTE = B2;
      return F;
    }
    DAT_RECORD REC{LINE, N, TAIL, {}, 0};
    for (int I = 0; I < LEN; I++) {
      REC.LINES.emplace_back();
      REC.PRESENT += R.GETLINE(REC.LINES.back());
    }
    F.RECORDS.push_back(REC);
  }
  if (F.STOP == DAT_FILE::END) F.STOP_LINE = std::max(1, R.AFTER_LF ? R.LINE - 1 : R.LINE);
  if (R.MARK != std::string::npos) {
    F.MARK_LINE = R.MARK_LINE;
    F.MARK_COLUMN = R.MARK_COLUMN;
    F.AFTER_MARK = BYTES.substr(R.MARK);
  }
  return F;
}

DAT_SHOWN LOOK_UP(const DAT_FILE &F, int NUM) {
  for (const DAT_RECORD &REC : F.RECORDS) {
    if (REC.NUMBER != NUM) continue;
    DAT_SHOWN S{true, {}};
    for (const std::string &L : REC.LINES) S.ROWS.push_back(L.substr(0, DAT_SHOWN_BYTES));
    return S;
  }
  return {false, {F.STOP == DAT_FILE::BAD_HEADER ? DAT_BADFILE : DAT_NOTFOUND}};
}

std::string NUMBER_LIST(const std::vector<int> &NUMBERS) {
  std::string S;
  for (size_t I = 0; I < NUMBERS.size();) {
    size_t J = I;
    while (J + 1 < NUMBERS.size() && NUMBERS[J + 1] == NUMBERS[J] + 1) J++;
    if (!S.empty()) S += ", ";
    S += std::to_string(NUMBERS[I]);
    if (J > I) S += (J == I + 1 ? ", " : "-") + std::to_string(NUMBERS[J]);
    I = J + 1;
  }
  return S;
}

static std::string HEXAGRAMS(const std::vector<int> &NUMBERS) {
  return (NUMBERS.size() == 1 ? "hexagram " : "hexagrams ") + NUMBER_LIST(NUMBERS);
}

// What CP866 text means by the codes where the font has glyphs of its own.
static const char *const CP866_MEANS[10] = {"Є", "є", "Ї", "ї", "Ў", "ў", "°", "∙", "·", "√"};

// The first problem of a byte shown on the screen, or "".
static std::string BYTE_PROBLEM(unsigned char B) {
  std::string SHOWS = cp866::text(B);
  if (B == 0) return "byte 00h ends the line on the screen";
  if (B < 0x20) return "control byte " + DAT_HEX(B) + " shows as " + SHOWS;
  if (B == 0x7F) return "byte 7Fh (DEL) shows as " + SHOWS;
  if (B >= 0xF2 && B <= 0xFB)
    return "byte " + DAT_HEX(B) + " shows as " + SHOWS + ", where CP866 text means " + CP866_MEANS[B - 0xF2];
  return "";
}

static void CHECK_LINES(const DAT_RECORD &REC, std::vector<DAT_PROBLEM> &P) {
  for (int I = 0; I < REC.PRESENT; I++) {
    const std::string &L = REC.LINES[I];
    int LINE = REC.LINE + 1 + I;
    if (L.size() > size_t(DAT_SHOWN_BYTES))
      P.push_back({LINE, 0, std::to_string(L.size()) + " bytes: the screen shows only the first " + std::to_string(DAT_SHOWN_BYTES)});
    for (size_t C = 0; C < L.size() && C < size_t(DAT_SHOWN_BYTES); C++) {
      std::string WHY = BYTE_PROBLEM(L[C]);
      if (!WHY.empty()) P.push_back({LINE, int(C + 1), WHY});
      if (L[C] == 0) break;
    }
  }
}

static std::string BAD_HEADER(const DAT_FILE &F) {
  int B1 = F.NUMBER_BYTE, B2 = F.COUNT_BYTE;
  if (B1 == '\n') return "an empty line where a header belongs";
  if (B2 == '\n') return "the header line ends before its count byte";
  if (B1 < DAT_BIAS || B1 > DAT_BIAS + DAT_HEXAGRAMS)
    return "number byte " + DAT_HEX(B1) + " is out of range (" + FIRST_BYTE + " to " + LAST_NUMBER_BYTE +
           " give hexagrams 0 to " + std::to_string(DAT_HEXAGRAMS) + ")";
  if (B2 > DAT_BIAS + DAT_MAX_LINES)
    return "count byte " + DAT_HEX(B2) + " asks for " + std::to_string(B2 - DAT_BIAS) + " lines: a record has " +
           MAX_LINES + " at most (" + FIRST_BYTE + " to " + LAST_COUNT_BYTE + ")";
  return "count byte " + DAT_HEX(B2) + " is out of range (" + FIRST_BYTE + " to " + LAST_COUNT_BYTE + " give 0 to " +
         MAX_LINES + " lines)";
}

static std::string CUT_HEADER(const DAT_FILE &F, const std::map<int, int> &FIRST) {
  int N = F.NUMBER_BYTE - DAT_BIAS;
  std::string S = F.COUNT_BYTE == '\n' ? "the last header line has no count byte"
                                       : "the file ends inside a header line";
  S += ": the look-up ignores it";
  if (F.COUNT_BYTE != '\n' && N >= 1 && N <= DAT_HEXAGRAMS && !FIRST.count(N)) S += ", and the record of hexagram " + std::to_string(N) + " is lost";
  return S;
}

static std::string AFTER_MARK(const DAT_FILE &F) {
  std::string S = "byte 1Ah ends the file here: the " + std::to_string(F.AFTER_MARK.size()) +
                  (F.AFTER_MARK.size() == 1 ? " byte" : " bytes") + " after it are never read";
  std::vector<int> HIDDEN;
  for (const DAT_RECORD &REC : READ_DAT(F.AFTER_MARK).RECORDS)
    if (REC.NUMBER > 0) HIDDEN.push_back(REC.NUMBER);
  std::sort(HIDDEN.begin(), HIDDEN.end());
  HIDDEN.erase(std::unique(HIDDEN.begin(), HIDDEN.end()), HIDDEN.end());
  if (!HIDDEN.empty()) S += ", records of " + HEXAGRAMS(HIDDEN) + " among them";
  return S;
}

void SORT_BY_PLACE(std::vector<DAT_PROBLEM> &P) {
  std::stable_sort(P.begin(), P.end(), [](const DAT_PROBLEM &A, const DAT_PROBLEM &B) {
    return A.LINE != B.LINE ? A.LINE < B.LINE : A.COLUMN < B.COLUMN;
  });
}

std::vector<DAT_PROBLEM> CHECK_DAT(const DAT_FILE &F) {
  std::vector<DAT_PROBLEM> P;
  std::map<int, int> FIRST;  // hexagram number: the line of the record that the look-up finds
  for (const DAT_RECORD &REC : F.RECORDS) {
    if (REC.NUMBER == 0) continue;  // never shown: a place for a note about the file
    auto [AT, NEW] = FIRST.emplace(REC.NUMBER, REC.LINE);
    if (!NEW) {
      P.push_back({REC.LINE, 0,
                   "hexagram " + std::to_string(REC.NUMBER) + " again (first at line " +
                       std::to_string(AT->second) + "): this record is never shown"});
      continue;
    }
    if (REC.PRESENT < int(REC.LINES.size()))
      P.push_back({REC.LINE, 0,
                   "hexagram " + std::to_string(REC.NUMBER) + " asks for " +
                       std::to_string(REC.LINES.size()) + " lines, but the file ends after " +
                       std::to_string(REC.PRESENT) + ": the rest show empty"});
    CHECK_LINES(REC, P);
  }
  std::vector<int> UNFOUND;
  for (int N = 1; N <= DAT_HEXAGRAMS; N++)
    if (!FIRST.count(N)) UNFOUND.push_back(N);

  if (F.STOP == DAT_FILE::BAD_HEADER) {
    std::string S = BAD_HEADER(F) + ": the look-up stops here";
    if (!UNFOUND.empty())
      S += ", and " + HEXAGRAMS(UNFOUND) + " show \"" + cp866::to_utf8(DAT_BADFILE) + "\"";
    else
      S += ", and nothing after it is ever read";
    P.push_back({F.STOP_LINE, 0, S});
  } else {
    if (F.STOP == DAT_FILE::CUT_HEADER) P.push_back({F.STOP_LINE, 0, CUT_HEADER(F, FIRST)});
    if (F.AFTER_MARK.find_first_not_of('\x1A') != std::string::npos)
      P.push_back({F.MARK_LINE, F.MARK_COLUMN, AFTER_MARK(F)});
  }
  SORT_BY_PLACE(P);
  if (F.STOP != DAT_FILE::BAD_HEADER && !UNFOUND.empty())
    P.push_back({F.STOP_LINE, 0, "no record for " + HEXAGRAMS(UNFOUND) + ": the screen shows \"" + DAT_NOTFOUND + "\""});
  return P;
}
