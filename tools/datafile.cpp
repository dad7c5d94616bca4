// The data file as the program reads it, and what check finds wrong with it.
#include "datafile.h"

#include "cp866.h"

#include "HEXORA.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

static_assert(std::size(TEXT[0]) == dat_shown_bytes + 1, "a row of TEXT holds the shown bytes and a NUL");
static_assert(std::size(TEXT) >= dat_max_lines, "TEXT holds a whole record");
static_assert(std::size(NMB) == dat_hexagrams, "every hexagram has its code");

const std::string dat_notfound = reinterpret_cast<const char *>(NOTFOUND);
const std::string dat_badfile = reinterpret_cast<const char *>(BADFILE);

std::string dat_hex(int b) {
  char s[8];
  snprintf(s, sizeof s, "%02Xh", b);
  return s;
}

static const std::string first_byte = dat_hex(dat_bias);
static const std::string last_number_byte = dat_hex(dat_bias + dat_hexagrams);
static const std::string last_count_byte = dat_hex(dat_bias + dat_max_lines);
static const std::string max_lines = std::to_string(dat_max_lines);

namespace {

// PC_FGETC over the bytes: CR bytes dropped, the first 1Ah ends the file, end set once a read
// has met the end. Keeps the line and the column of the next byte.
struct TextReader {
  const std::string &bytes;
  size_t at = 0;
  bool end = false;
  bool after_lf = true;
  int line = 1;
  int column = 1;
  size_t mark = std::string::npos;
  int mark_line = 0, mark_column = 0;

  int getc() {
    while (!end) {
      if (at == bytes.size()) {
        end = true;
        break;
      }
      unsigned char c = bytes[at++];
      if (c == '\r') continue;
      if (c == 0x1A) {
        end = true;
        mark = at;
        mark_line = line;
        mark_column = column;
        break;
      }
      after_lf = c == '\n';
      if (after_lf) {
        line++;
        column = 1;
      } else {
        column++;
      }
      return c;
    }
    return -1;
  }

  // GETLINE: the line's bytes up to its LF, none once the file has ended. True when the file
  // still held some of the line.
  bool GETLINE(std::string &s) {
    if (end) return false;
    bool there = false;
    for (int c; (c = getc()) != -1;) {
      there = true;
      if (c == '\n') break;
      s += char(c);
    }
    return there;
  }
};

}  // namespace

// The steps of SFILE: the end tested before each header, the header line read whole and the
// end tested again, then the header's range; the record's lines; and on to the next record,
// for every record, not only up to the one asked for.
DatFile read_dat(const std::string &bytes) {
  DatFile f;
  TextReader r{bytes};
  for (;;) {
    if (r.end) break;
    int line = r.line;
    int b1 = r.getc();
    int b2 = r.getc();
    std::string tail;
    for (int c; (c = r.getc()) != '\n' && c != -1;) tail += char(c);
    if (r.end) {
      if (b1 != -1) {
        f.stop = DatFile::cut_header;
        f.stop_line = line;
        f.number_byte = b1;
        f.count_byte = b2;
      }
      break;
    }
    int n = b1 - dat_bias, len = b2 - dat_bias;
    if (n < 0 || n > dat_hexagrams || len < 0 || len > dat_max_lines) {
      f.stop = DatFile::bad_header;
      f.stop_line = line;
      f.number_byte = b1;
      f.count_byte = b2;
      return f;
    }
    DatRecord rec{line, n, tail, {}, 0};
    for (int i = 0; i < len; i++) {
      rec.lines.emplace_back();
      rec.present += r.GETLINE(rec.lines.back());
    }
    f.records.push_back(rec);
  }
  if (f.stop == DatFile::end) f.stop_line = std::max(1, r.after_lf ? r.line - 1 : r.line);
  if (r.mark != std::string::npos) {
    f.mark_line = r.mark_line;
    f.mark_column = r.mark_column;
    f.after_mark = bytes.substr(r.mark);
  }
  return f;
}

DatShown look_up(const DatFile &f, int num) {
  for (const DatRecord &rec : f.records) {
    if (rec.number != num) continue;
    DatShown s{true, {}};
    for (const std::string &l : rec.lines) s.rows.push_back(l.substr(0, dat_shown_bytes));
    return s;
  }
  return {false, {f.stop == DatFile::bad_header ? dat_badfile : dat_notfound}};
}

std::string number_list(const std::vector<int> &numbers) {
  std::string s;
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) j++;
    if (!s.empty()) s += ", ";
    s += std::to_string(numbers[i]);
    if (j > i) s += (j == i + 1 ? ", " : "-") + std::to_string(numbers[j]);
    i = j + 1;
  }
  return s;
}

static std::string hexagrams(const std::vector<int> &numbers) {
  return (numbers.size() == 1 ? "hexagram " : "hexagrams ") + number_list(numbers);
}

// What CP866 text means by the codes where the font has glyphs of its own.
static const char *const cp866_means[10] = {"Є", "є", "Ї", "ї", "Ў", "ў", "°", "∙", "·", "√"};

// The first problem of a byte shown on the screen, or "".
static std::string byte_problem(unsigned char b) {
  std::string shows = cp866::text(b);
  if (b == 0) return "byte 00h ends the line on the screen";
  if (b < 0x20) return "control byte " + dat_hex(b) + " shows as " + shows;
  if (b == 0x7F) return "byte 7Fh (DEL) shows as " + shows;
  if (b >= 0xF2 && b <= 0xFB)
    return "byte " + dat_hex(b) + " shows as " + shows + ", where CP866 text means " + cp866_means[b - 0xF2];
  return "";
}

static void check_lines(const DatRecord &rec, std::vector<DatProblem> &p) {
  for (int i = 0; i < rec.present; i++) {
    const std::string &l = rec.lines[i];
    int line = rec.line + 1 + i;
    if (l.size() > size_t(dat_shown_bytes))
      p.push_back({line, 0, std::to_string(l.size()) + " bytes: the screen shows only the first " + std::to_string(dat_shown_bytes)});
    for (size_t c = 0; c < l.size() && c < size_t(dat_shown_bytes); c++) {
      std::string why = byte_problem(l[c]);
      if (!why.empty()) p.push_back({line, int(c + 1), why});
      if (l[c] == 0) break;
    }
  }
}

static std::string bad_header(const DatFile &f) {
  int b1 = f.number_byte, b2 = f.count_byte;
  if (b1 == '\n') return "an empty line where a header belongs";
  if (b2 == '\n') return "the header line ends before its count byte";
  if (b1 < dat_bias || b1 > dat_bias + dat_hexagrams)
    return "number byte " + dat_hex(b1) + " is out of range (" + first_byte + " to " + last_number_byte +
           " give hexagrams 0 to " + std::to_string(dat_hexagrams) + ")";
  if (b2 > dat_bias + dat_max_lines)
    return "count byte " + dat_hex(b2) + " asks for " + std::to_string(b2 - dat_bias) + " lines: a record has " +
           max_lines + " at most (" + first_byte + " to " + last_count_byte + ")";
  return "count byte " + dat_hex(b2) + " is out of range (" + first_byte + " to " + last_count_byte + " give 0 to " +
         max_lines + " lines)";
}

static std::string cut_header(const DatFile &f, const std::map<int, int> &first) {
  int n = f.number_byte - dat_bias;
  std::string s = f.count_byte == '\n' ? "the last header line has no count byte"
                                       : "the file ends inside a header line";
  s += ": the look-up ignores it";
  if (f.count_byte != '\n' && n >= 1 && n <= dat_hexagrams && !first.count(n)) s += ", and the record of hexagram " + std::to_string(n) + " is lost";
  return s;
}

static std::string after_mark(const DatFile &f) {
  std::string s = "byte 1Ah ends the file here: the " + std::to_string(f.after_mark.size()) +
                  (f.after_mark.size() == 1 ? " byte" : " bytes") + " after it are never read";
  std::vector<int> hidden;
  for (const DatRecord &rec : read_dat(f.after_mark).records)
    if (rec.number > 0) hidden.push_back(rec.number);
  std::sort(hidden.begin(), hidden.end());
  hidden.erase(std::unique(hidden.begin(), hidden.end()), hidden.end());
  if (!hidden.empty()) s += ", records of " + hexagrams(hidden) + " among them";
  return s;
}

void sort_by_place(std::vector<DatProblem> &p) {
  std::stable_sort(p.begin(), p.end(), [](const DatProblem &a, const DatProblem &b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
}

std::vector<DatProblem> check_dat(const DatFile &f) {
  std::vector<DatProblem> p;
  std::map<int, int> first;  // hexagram number: the line of the record that the look-up finds
  for (const DatRecord &rec : f.records) {
    if (rec.number == 0) continue;  // never shown: a place for a note about the file
    auto [at, added] = first.emplace(rec.number, rec.line);
    if (!added) {
      p.push_back({rec.line, 0,
                   "hexagram " + std::to_string(rec.number) + " again (first at line " +
                       std::to_string(at->second) + "): this record is never shown"});
      continue;
    }
    if (rec.present < int(rec.lines.size()))
      p.push_back({rec.line, 0,
                   "hexagram " + std::to_string(rec.number) + " asks for " +
                       std::to_string(rec.lines.size()) + " lines, but the file ends after " +
                       std::to_string(rec.present) + ": the rest show empty"});
    check_lines(rec, p);
  }
  std::vector<int> unfound;
  for (int n = 1; n <= dat_hexagrams; n++)
    if (!first.count(n)) unfound.push_back(n);

  if (f.stop == DatFile::bad_header) {
    std::string s = bad_header(f) + ": the look-up stops here";
    if (!unfound.empty())
      s += ", and " + hexagrams(unfound) + " show \"" + cp866::to_utf8(dat_badfile) + "\"";
    else
      s += ", and nothing after it is ever read";
    p.push_back({f.stop_line, 0, s});
  } else {
    if (f.stop == DatFile::cut_header) p.push_back({f.stop_line, 0, cut_header(f, first)});
    if (f.after_mark.find_first_not_of('\x1A') != std::string::npos)
      p.push_back({f.mark_line, f.mark_column, after_mark(f)});
  }
  sort_by_place(p);
  if (f.stop != DatFile::bad_header && !unfound.empty())
    p.push_back({f.stop_line, 0, "no record for " + hexagrams(unfound) + ": the screen shows \"" + dat_notfound + "\""});
  return p;
}
