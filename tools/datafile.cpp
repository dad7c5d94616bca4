// SPDX-License-Identifier: MIT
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
const std::string dat_nolines = reinterpret_cast<const char *>(NOLINES);

std::string dat_hex(int b) {
  char s[8];
  snprintf(s, sizeof s, "%02Xh", b);
  return s;
}

static const std::string first_byte = dat_hex(dat_bias);
static const std::string last_number_byte = dat_hex(dat_bias + dat_hexagrams);
static const std::string last_count_byte = dat_hex(dat_bias + dat_max_lines);
static const std::string max_lines = std::to_string(dat_max_lines);

int DatBytes::next_piece() {
  if (at_ == end_ && stream_ && !failed_ && !over_) {
    piece_.resize(1 << 16);
    size_t n = fread(piece_.data(), 1, piece_.size(), stream_);
    failed_ = ferror(stream_);
    if (n > left_) {
      n = left_;
      over_ = true;
    }
    left_ -= n;
    at_ = piece_.data();
    end_ = at_ + n;
  }
  if (at_ == end_) return -1;
  uint8_t c = uint8_t(*at_++);
  if (watch_) watch_(c);
  return c;
}

namespace {

// PC_FGETC over the bytes: CR bytes dropped, the first 1Ah ends the file, end set once a read
// has met the end. Keeps the line and the column of the next byte.
struct TextReader {
  DatBytes &bytes;
  bool end = false;
  bool after_lf = true;
  int line = 1;
  int column = 1;
  bool marked = false;
  int mark_line = 0, mark_column = 0;

  int getc() {
    while (!end) {
      int c = bytes.next();
      if (c == -1) {
        end = true;
        break;
      }
      if (c == '\r') continue;
      if (c == 0x1A) {
        end = true;
        marked = true;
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

  // GETLINE: the line's bytes up to its LF (the first KEEP of them kept, LENGTH counts them
  // all), none once the file has ended. True when the file still held some of the line.
  bool getline(std::string &s, size_t keep, size_t &length) {
    if (end) return false;
    bool there = false;
    for (int c; (c = getc()) != -1;) {
      there = true;
      if (c == '\n') break;
      if (s.size() < keep) s += char(c);
      length++;
    }
    return there;
  }
};

// The steps of SFILE: the end tested before each header, the header line read whole and the
// end tested again, then the header's range; the record's lines; and on to the next record,
// for every record, not only up to the one asked for.
DatFile read_records(TextReader &r, size_t keep, const std::function<bool(DatRecord &&)> &each) {
  DatFile f;
  for (;;) {
    if (r.end) break;
    int line = r.line;
    int b1 = r.getc();
    int b2 = r.getc();
    std::string tail;
    for (int c; (c = r.getc()) != '\n' && c != -1;)
      if (tail.size() < keep) tail += char(c);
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
    DatRecord rec{line, n, tail, {}, {}, 0};
    for (int i = 0; i < len; i++) {
      size_t length = 0;
      rec.lines.emplace_back();
      rec.present += r.getline(rec.lines.back(), keep, length);
      rec.lengths.push_back(length);
    }
    if (!each(std::move(rec))) return f;
  }
  if (f.stop == DatFile::end) f.stop_line = std::max(1, r.after_lf ? r.line - 1 : r.line);
  return f;
}

// What stands after the 1Ah that ended the file: its size, whether it holds more than 1Ah
// bytes, its first KEEP bytes, and the hexagrams of the records that the look-up would find
// there, read from the bytes as they pass.
void read_after_mark(DatBytes &bytes, size_t keep, DatFile &f) {
  bytes.watch([&](uint8_t c) {
    f.after_mark_size++;
    f.after_mark_text |= c != 0x1A;
    if (f.after_mark.size() < keep) f.after_mark += char(c);
  });
  std::vector<bool> seen(dat_hexagrams + 1);
  TextReader after{bytes};
  read_records(after, 0, [&](DatRecord &&rec) {
    seen[size_t(rec.number)] = true;
    return true;
  });
  while (bytes.next() != -1) {
  }
  bytes.watch(nullptr);
  for (int n = 1; n <= dat_hexagrams; n++)
    if (seen[size_t(n)]) f.hidden.push_back(n);
}

}  // namespace

DatFile read_dat(DatBytes &bytes, size_t keep, const std::function<bool(DatRecord &&)> &each) {
  TextReader r{bytes};
  DatFile f = read_records(r, keep, each);
  if (r.marked) {
    f.mark_line = r.mark_line;
    f.mark_column = r.mark_column;
    read_after_mark(bytes, keep, f);
  }
  return f;
}

DatFile read_dat(const std::string &bytes) {
  DatBytes source(bytes);
  std::vector<DatRecord> records;
  DatFile f = read_dat(source, std::string::npos, [&](DatRecord &&rec) {
    records.push_back(std::move(rec));
    return true;
  });
  f.records = std::move(records);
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

DatShown look_up(DatBytes &bytes, int num) {
  DatShown s;
  DatFile f = read_dat(bytes, dat_shown_bytes, [&](DatRecord &&rec) {
    if (rec.number != num) return true;
    s.found = true;
    s.rows = std::move(rec.lines);
    return false;
  });
  if (!s.found) s.rows = {f.stop == DatFile::bad_header ? dat_badfile : dat_notfound};
  return s;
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

std::string dat_byte_problem(unsigned char b) { return byte_problem(b); }

static void check_lines(const DatRecord &rec, std::vector<DatProblem> &p) {
  for (int i = 0; i < rec.present; i++) {
    const std::string &l = rec.lines[i];
    int line = rec.line + 1 + i;
    size_t length = size_t(i) < rec.lengths.size() ? rec.lengths[i] : l.size();
    if (length > size_t(dat_shown_bytes))
      p.push_back({line, 0, std::to_string(length) + " bytes: the screen shows only the first " + std::to_string(dat_shown_bytes)});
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

static std::string cut_header(const DatFile &f, const std::vector<int> &first) {
  int n = f.number_byte - dat_bias;
  std::string s = f.count_byte == '\n' ? "the last header line has no count byte"
                                       : "the file ends inside a header line";
  s += ": the look-up ignores it";
  if (f.count_byte != '\n' && n >= 1 && n <= dat_hexagrams && !first[size_t(n)]) s += ", and the record of hexagram " + std::to_string(n) + " is lost";
  return s;
}

static std::string after_mark(const DatFile &f) {
  std::string s = "byte 1Ah ends the file here: the " + std::to_string(f.after_mark_size) +
                  (f.after_mark_size == 1 ? " byte" : " bytes") + " after it are never read";
  if (!f.hidden.empty()) s += ", records of " + hexagrams(f.hidden) + " among them";
  return s;
}

void sort_by_place(std::vector<DatProblem> &p) {
  std::stable_sort(p.begin(), p.end(), [](const DatProblem &a, const DatProblem &b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
}

std::vector<DatProblem> DatChecker::record(const DatRecord &rec) {
  std::vector<DatProblem> p;
  records_++;
  if (rec.number == 0) return p;  // never shown: a place for a note about the file
  int &first = first_[size_t(rec.number)];
  if (first) {
    p.push_back({rec.line, 0,
                 "hexagram " + std::to_string(rec.number) + " again (first at line " +
                     std::to_string(first) + "): this record is never shown"});
    return p;
  }
  first = rec.line;
  if (rec.present < int(rec.lines.size()))
    p.push_back({rec.line, 0,
                 "hexagram " + std::to_string(rec.number) + " asks for " +
                     std::to_string(rec.lines.size()) + " lines, but the file ends after " +
                     std::to_string(rec.present) + ": the rest show empty"});
  check_lines(rec, p);
  return p;
}

// What stands after the last record comes after every record's problems, in line order.
std::vector<DatProblem> DatChecker::end(const DatFile &f) const {
  std::vector<DatProblem> p;
  std::vector<int> unfound;
  for (int n = 1; n <= dat_hexagrams; n++)
    if (!first_[size_t(n)]) unfound.push_back(n);

  if (f.stop == DatFile::bad_header) {
    std::string s = bad_header(f) + ": the look-up stops here";
    if (!unfound.empty())
      s += ", and " + hexagrams(unfound) + " show \"" + cp866::to_utf8(dat_badfile) + "\"";
    else
      s += ", and nothing after it is ever read";
    p.push_back({f.stop_line, 0, s});
    return p;
  }
  if (f.stop == DatFile::cut_header) p.push_back({f.stop_line, 0, cut_header(f, first_)});
  if (f.after_mark_text) p.push_back({f.mark_line, f.mark_column, after_mark(f)});
  sort_by_place(p);
  if (!unfound.empty())
    p.push_back({f.stop_line, 0, "no record for " + hexagrams(unfound) + ": the screen shows \"" + dat_notfound + "\""});
  return p;
}

std::vector<DatProblem> check_dat(const DatFile &f) {
  DatChecker checker;
  std::vector<DatProblem> p;
  for (const DatRecord &rec : f.records)
    for (DatProblem &problem : checker.record(rec)) p.push_back(std::move(problem));
  for (DatProblem &problem : checker.end(f)) p.push_back(std::move(problem));
  return p;
}
