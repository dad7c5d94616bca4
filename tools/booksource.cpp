// Packing a book's UTF-8 source into a data file, and unpacking a data file back to a source.
#include "booksource.h"

#include "cp866.h"
#include "utf8.h"

#include <cstdio>
#include <map>

std::optional<uint8_t> TEXT_CODE(char32_t C) {
  std::optional<uint8_t> CODE = cp866::code_of(C);
  if (CODE == '\n' || CODE == '\r') return std::nullopt;
  return CODE;
}

namespace {

struct PACKER {
  explicit PACKER(std::vector<SOURCE_ERROR> &E) : ERRORS(E) {}
  std::vector<SOURCE_ERROR> &ERRORS;
  std::map<int, int> SEEN;  // hexagram number: the line of its header
  std::string OUT;

  // The record being read: its header line (0: none yet), number (-1: a bad header), label.
  int HEAD_LINE = 0;
  int NUMBER = -1;
  std::string LABEL;
  std::vector<std::string> LINES;

  void ERROR(int LINE, int COLUMN, const std::string &TEXT) { ERRORS.push_back({LINE, COLUMN, TEXT}); }

  // The codes of the characters of S, which begins at COLUMN of the source line.
  std::string ENCODE(const std::string &S, int LINE, int COLUMN);
  void HEADER(const std::string &L, int LINE);
  void TEXT_LINE(const std::string &L, int LINE);
  void END_RECORD();
};

std::string UNICODE_NAME(char32_t C) {
  char S[16];
  snprintf(S, sizeof S, "U+%04X", unsigned(C));
  return S;
}

std::string WHY_NOT(char32_t C) {
  if (C == '\t') return "a tab: the font has none; use spaces";
  if (C == '\r') return "a CR inside the line";
  if (C == U'\uFEFF') return "a byte order mark inside the text";
  if (C == cp866::chars['\n']) return utf8::encode(C) + " shows at code 0Ah, the line end, which no line can hold";
  if (C == cp866::chars['\r']) return utf8::encode(C) + " shows at code 0Dh, a CR, which the program drops";
  if (C < 0x20 || (C >= 0x7F && C < 0xA0)) return "control character " + UNICODE_NAME(C) + " is not in the font";
  return UNICODE_NAME(C) + " " + utf8::encode(C) + " is not in the font";
}

std::string PACKER::ENCODE(const std::string &S, int LINE, int COLUMN) {
  std::string CODES;
  for (size_t I = 0; I < S.size(); COLUMN++) {
    std::optional<char32_t> C = utf8::decode(S, I);
    if (!C) {
      ERROR(LINE, COLUMN, "byte " + DAT_HEX((unsigned char)S[I]) + " is not UTF-8");
      I++;
      continue;
    }
    if (std::optional<uint8_t> CODE = TEXT_CODE(*C))
      CODES += char(*CODE);
    else
      ERROR(LINE, COLUMN, WHY_NOT(*C));
  }
  return CODES;
}

void PACKER::HEADER(const std::string &L, int LINE) {
  END_RECORD();
  HEAD_LINE = LINE;
  NUMBER = -1;
  LINES.clear();
  size_t END = 3;
  while (END < L.size() && L[END] >= '0' && L[END] <= '9') END++;
  if (L.size() < 4 || L[2] != ' ' || END == 3) {
    ERROR(LINE, 0, "a header is \"%% N\" and its label, as \"%% 1 Qian\" (a text line that begins with %% takes a \\ before it)");
    return;
  }
  if (END - 3 > 2 || std::stoi(L.substr(3, END - 3)) > DAT_HEXAGRAMS) {
    ERROR(LINE, 4, "hexagram number " + L.substr(3, END - 3) + " is out of range: 0 to " + std::to_string(DAT_HEXAGRAMS));
    return;
  }
  int N = std::stoi(L.substr(3, END - 3));
  auto [AT, NEW] = SEEN.emplace(N, LINE);
  if (!NEW) {
    ERROR(LINE, 0, "hexagram " + std::to_string(N) + " again (first at line " + std::to_string(AT->second) +
                       "): the program would never show this record");
    return;
  }
  NUMBER = N;
  LABEL = ENCODE(L.substr(END), LINE, int(END) + 1);
}

void PACKER::TEXT_LINE(const std::string &L, int LINE) {
  bool ESCAPED = !L.empty() && L[0] == '\\';
  std::string CODES = ENCODE(ESCAPED ? L.substr(1) : L, LINE, ESCAPED ? 2 : 1);
  if (CODES.size() > size_t(DAT_SHOWN_BYTES))
    ERROR(LINE, 0, std::to_string(CODES.size()) + " characters: a line holds " + std::to_string(DAT_SHOWN_BYTES) + " at most");
  LINES.push_back(CODES);
  if (LINES.size() == size_t(DAT_MAX_LINES) + 1 && NUMBER >= 0)
    ERROR(HEAD_LINE, 0, "hexagram " + std::to_string(NUMBER) + " has more than " + std::to_string(DAT_MAX_LINES) +
                            " lines (the " + std::to_string(DAT_MAX_LINES + 1) + "th is line " + std::to_string(LINE) +
                            "): a record holds " + std::to_string(DAT_MAX_LINES) + " at most");
}

void PACKER::END_RECORD() {
  if (NUMBER < 0) return;
  OUT += char(DAT_BIAS + NUMBER);
  OUT += char(DAT_BIAS + LINES.size());
  OUT += LABEL + "\r\n";
  for (const std::string &L : LINES) OUT += L + "\r\n";
}

}  // namespace

bool PACK_SOURCE(const std::string &SOURCE, std::string &DAT, std::vector<SOURCE_ERROR> &ERRORS) {
  ERRORS.clear();
  PACKER P(ERRORS);
  size_t AT = SOURCE.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark from an editor
  for (int LINE = 1; AT < SOURCE.size(); LINE++) {
    size_t LF = SOURCE.find('\n', AT);
    std::string L = SOURCE.substr(AT, LF == std::string::npos ? std::string::npos : LF - AT);
    AT = LF == std::string::npos ? SOURCE.size() : LF + 1;
    if (!L.empty() && L.back() == '\r') L.pop_back();  // CR LF from an editor
    if (L.compare(0, 2, "%%") == 0)
      P.HEADER(L, LINE);
    else if (P.HEAD_LINE)
      P.TEXT_LINE(L, LINE);
    else if (!L.empty() && L[0] != '#')
      P.ERROR(LINE, 0, "text before the first record: only # comment lines come before the first %% header");
  }
  P.END_RECORD();
  if (!ERRORS.empty()) return false;
  DAT = P.OUT;
  return true;
}

namespace {

// The UTF-8 of a header's label or a text line, noting each byte that would pack back to
// another code. COLUMN is the column of the first byte in the file's line.
std::string DECODE(const std::string &CODES, int LINE, int COLUMN, std::vector<DAT_PROBLEM> &NOTES) {
  for (size_t I = 0; I < CODES.size(); I++) {
    uint8_t B = uint8_t(CODES[I]);
    std::optional<uint8_t> BACK = TEXT_CODE(cp866::chars[B]);
    if (BACK == B) continue;
    std::string SHOWS = utf8::encode(cp866::chars[B]);
    NOTES.push_back({LINE, COLUMN + int(I),
                     BACK ? "byte " + DAT_HEX(B) + " would pack back as " + DAT_HEX(*BACK) + " (both show \"" + SHOWS + "\")"
                          : "byte " + DAT_HEX(B) + " cannot be written in a source"});
  }
  return cp866::to_utf8(CODES);
}

// The line ends that packing would not write: an LF without its CR, a CR that is not before
// an LF, a last line without its line end. Up to the 1Ah that ends the file.
void NOTE_LINE_ENDS(const std::string &BYTES, std::vector<DAT_PROBLEM> &NOTES) {
  size_t END = BYTES.find('\x1A');
  if (END == std::string::npos) END = BYTES.size();
  int LINE = 1, BARE_LF = 0, FIRST_BARE_LF = 0, BARE_CR = 0, FIRST_BARE_CR = 0;
  for (size_t I = 0; I < END; I++) {
    if (BYTES[I] == '\r' && (I + 1 == END || BYTES[I + 1] != '\n') && !BARE_CR++) FIRST_BARE_CR = LINE;
    if (BYTES[I] != '\n') continue;
    if ((I == 0 || BYTES[I - 1] != '\r') && !BARE_LF++) FIRST_BARE_LF = LINE;
    LINE++;
  }
  if (BARE_CR)
    NOTES.push_back({FIRST_BARE_CR, 0,
                     std::to_string(BARE_CR) + (BARE_CR == 1 ? " CR does" : " CRs do") +
                         " not end a line: the program drops them, and so does unpack"});
  if (BARE_LF)
    NOTES.push_back({FIRST_BARE_LF, 0,
                     std::to_string(BARE_LF) + (BARE_LF == 1 ? " line ends" : " lines end") +
                         " in LF without CR: pack writes CR LF"});
  if (END > 0 && BYTES[END - 1] != '\n')
    NOTES.push_back({LINE, 0, "the last line has no line end: pack writes CR LF after every line"});
}

}  // namespace

std::string UNPACK_DAT(const std::string &BYTES, std::vector<DAT_PROBLEM> &NOTES) {
  NOTES.clear();
  DAT_FILE F = READ_DAT(BYTES);
  std::string S;
  std::map<int, int> SEEN;
  for (const DAT_RECORD &REC : F.RECORDS) {
    std::string LABEL = DECODE(REC.TAIL, REC.LINE, 3, NOTES);
    if (!REC.TAIL.empty() && REC.TAIL[0] >= '0' && REC.TAIL[0] <= '9')
      NOTES.push_back({REC.LINE, 3, "the label begins with a digit, which would read as part of the number"});
    auto [AT, NEW] = SEEN.emplace(REC.NUMBER, REC.LINE);
    if (!NEW)
      NOTES.push_back({REC.LINE, 0, "hexagram " + std::to_string(REC.NUMBER) + " again (first at line " +
                                        std::to_string(AT->second) + "): pack takes one record for each"});
    if (REC.PRESENT < int(REC.LINES.size()))
      NOTES.push_back({REC.LINE, 0, "the file ends after " + std::to_string(REC.PRESENT) + " of the record's " +
                                        std::to_string(REC.LINES.size()) + " lines: the rest are unpacked empty"});
    S += "%% " + std::to_string(REC.NUMBER) + LABEL + "\n";
    for (size_t I = 0; I < REC.LINES.size(); I++) {
      const std::string &L = REC.LINES[I];
      int LINE = REC.LINE + 1 + int(I);
      if (L.size() > size_t(DAT_SHOWN_BYTES))
        NOTES.push_back({LINE, 0, std::to_string(L.size()) + " bytes: pack takes " + std::to_string(DAT_SHOWN_BYTES) + " at most"});
      std::string TEXT = DECODE(L, LINE, 1, NOTES);
      if (TEXT.compare(0, 2, "%%") == 0 || TEXT.compare(0, 1, "\\") == 0) TEXT = "\\" + TEXT;
      S += TEXT + "\n";
    }
  }
  if (F.STOP == DAT_FILE::BAD_HEADER)
    NOTES.push_back({F.STOP_LINE, 0, "a header out of range: it and the rest of the file are left out"});
  if (F.STOP == DAT_FILE::CUT_HEADER)
    NOTES.push_back({F.STOP_LINE, 0, "the file ends inside a header line, which is left out"});
  if (F.MARK_LINE)
    NOTES.push_back({F.MARK_LINE, F.MARK_COLUMN,
                     F.AFTER_MARK.empty() ? "byte 1Ah ends the file: unpack leaves it out"
                                          : "byte 1Ah ends the file: it and the " + std::to_string(F.AFTER_MARK.size()) +
                                                " bytes after it are left out"});
  NOTE_LINE_ENDS(BYTES, NOTES);
  SORT_BY_PLACE(NOTES);
  return S;
}
