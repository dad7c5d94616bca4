// SPDX-License-Identifier: MIT
// The line file as the program reads it, and what check finds wrong with it.
#include "linefile.h"

#include "booksource.h"
#include "data_finder.h"

#include <algorithm>
#include <map>

// Reads through two lambdas that share the position, the line count and the ended flag. Records
// parsed before a bad or cut header are kept.
LinFile read_lin(const std::string &bytes) {
  LinFile f;
  // Without a 1Ah, find gives npos, and the minimum turns that into the size.
  size_t at = 0, stop = std::min(bytes.find('\x1A'), bytes.size());
  int line = 1;
  bool ended = false;
  auto getc = [&]() -> int {
    while (at < stop && bytes[at] == '\r') at++;
    // The flag is set by a read past the last byte, not by taking that byte, so a file ending in
    // LF goes round the record loop once more.
    if (at >= stop) {
      ended = true;
      return -1;
    }
    char c = bytes[at++];
    line += c == '\n';
    return uint8_t(c);
  };
  // GETLINE: the line's bytes up to its LF; none once the file has ended.
  auto getline = [&](std::string &s) {
    if (ended) return false;
    bool there = false;
    for (int c; (c = getc()) != -1;) {
      // Set even by a lone LF, so an empty line counts as present, as does a last line without its
      // LF.
      there = true;
      if (c == '\n') break;
      s += char(c);
    }
    return there;
  };
  // The steps of LFILE: three header bytes, whatever they are, then up to the next LF.
  for (;;) {
    if (ended) break;
    int head = line;
    int b[3];
    for (int &x : b) x = getc();
    std::string tail;
    for (int c; (c = getc()) != '\n' && c != -1;) tail += char(c);
    if (ended) {
      // No first byte means the file ended between records. Otherwise the header had no LF, and
      // its record is dropped even if all three bytes were there.
      if (b[0] != -1) {
        f.stop = LinFile::cut_header;
        f.stop_line = head;
      }
      break;
    }
    // With the bias of 40h, the bytes 69h 43h 42h give hexagram 41, place 3 and two text lines.
    int n = b[0] - dat_bias, p = b[1] - dat_bias, c = b[2] - dat_bias;
    // An LF among the three bytes is below 40h and fails here, so an accepted header fills exactly
    // one line.
    if (n < 0 || n > dat_hexagrams || p < 0 || p > lin_max_place || c < 0 || c > lin_max_lines) {
      f.stop = LinFile::bad_header;
      f.stop_line = head;
      return f;
    }
    LinRecord rec{head, n, p, tail, {}, 0};
    for (int i = 0; i < c; i++) {
      rec.lines.emplace_back();
      // Once getline fails it keeps failing, so the lines really read are the first ones and the
      // empty ones follow.
      rec.present += getline(rec.lines.back());
    }
    f.records.push_back(std::move(rec));
  }
  if (stop < bytes.size()) f.mark_line = line;
  // After five lines ending in LF the count stands at 6, so this gives 5; an empty file gives 1.
  if (f.stop == LinFile::end) f.stop_line = std::max(1, line - 1);
  return f;
}

std::string lin_name(const std::string &path) { return data_finder::line_file_beside(path); }

std::string lin_key(int number, int place) { return std::to_string(number) + "." + std::to_string(place); }

std::optional<std::pair<int, int>> lin_key_of(std::string_view s) {
  size_t dot = s.find('.');
  // Exactly one digit must follow the first dot: "41.3" passes, "41.12" does not. An 8 or 9 passes
  // too, and lin_lines_allowed then gives it 0.
  if (dot == std::string_view::npos || s.size() != dot + 2 || s[dot + 1] < '0' || s[dot + 1] > '9')
    return std::nullopt;
  std::optional<int> n = hexagram_number(s.substr(0, dot));
  if (!n) return std::nullopt;
  return std::pair{*n, s[dot + 1] - '0'};
}

int lin_lines_allowed(int number, int place) {
  if (number == 0) return place == 2 ? 2 : place >= 1 && place <= lin_words ? 1 : 0;
  if (number < 0 || number > dat_hexagrams || place < 1) return 0;
  // The condition groups before the question mark: 2.7 gives 2, 41.7 gives 0.
  return place <= 6 || (place == 7 && number <= 2) ? 2 : 0;
}

// A record whose header counts no lines is passed over, so a later one with the same key can be
// found.
const LinRecord *lin_find(const LinFile &f, int number, int place) {
  for (const LinRecord &r : f.records)
    if (r.number == number && r.place == place && !r.lines.empty()) return &r;
  return nullptr;
}

std::vector<DatProblem> check_lin(const LinFile &f) {
  std::vector<DatProblem> p;
  std::map<std::pair<int, int>, int> first;
  for (const LinRecord &r : f.records) {
    std::string key = lin_key(r.number, r.place);
    int allowed = lin_lines_allowed(r.number, r.place);
    if (!allowed) {
      p.push_back({r.line, 0, "record " + key + ": no screen shows it" +
                                  (r.number == 0 ? " (the book's words are 0.1 to 0.4)"
                                                 : " (places are 1 to 6, and 7 in hexagrams 1 and 2)")});
    } else if (r.lines.empty()) {
      p.push_back({r.line, 0, "record " + key + " holds no text line: the screen shows \"" +
                                  dat_nolines + "\" or the book's words for it"});
    } else if (int(r.lines.size()) > allowed) {
      p.push_back({r.line, 0, "record " + key + " has " + std::to_string(r.lines.size()) +
                                  " lines: the screen shows only its first"});
    }
    // emplace leaves an existing entry alone, so a third record of a key still points to the first
    // one's line.
    auto [at, added] = first.emplace(std::pair{r.number, r.place}, r.line);
    if (!added && !r.lines.empty())
      p.push_back({r.line, 0, "record " + key + " again (first at line " + std::to_string(at->second) +
                                  "): the program shows the first"});
    if (r.present < int(r.lines.size()))
      p.push_back({r.line, 0, "the file ends after " + std::to_string(r.present) + " of the record's " +
                                  std::to_string(r.lines.size()) + " lines"});
    for (int i = 0; i < r.present; i++) {
      const std::string &l = r.lines[i];
      int line = r.line + 1 + i;
      if (l.size() > size_t(lin_shown_bytes))
        p.push_back({line, 0, std::to_string(l.size()) + " bytes: the screen of the moving lines holds " +
                                  std::to_string(lin_shown_bytes) + " in a row"});
      for (size_t c = 0; c < l.size() && c < size_t(dat_shown_bytes); c++) {
        std::string why = dat_byte_problem(uint8_t(l[c]));
        if (!why.empty()) p.push_back({line, int(c + 1), why});
        // A zero byte ends the check of this line, after any problem of its own is reported.
        if (l[c] == 0) break;
      }
    }
  }
  if (f.stop == LinFile::bad_header)
    p.push_back({f.stop_line, 0, "a header out of range (a hexagram 0 to 64, a place 0 to 7, a count 0 to 2): "
                                 "the program reads no record from here on"});
  if (f.stop == LinFile::cut_header)
    p.push_back({f.stop_line, 0, "the file ends inside a header line"});
  // A book of the words alone has no line texts, and its screen says so: only a book that has
  // some must have them all.
  bool texts = std::any_of(f.records.begin(), f.records.end(), [](const LinRecord &r) { return r.number > 0; });
  std::vector<std::string> missing;
  // Without line texts only number 0 is gone through, so just the words can be missing.
  for (int n = 0; n <= (texts ? dat_hexagrams : 0); n++)
    for (int pl = 1; pl <= lin_max_place; pl++)
      if (lin_lines_allowed(n, pl) && !lin_find(f, n, pl)) missing.push_back(lin_key(n, pl));
  if (!missing.empty()) {
    std::string list;
    // Names at most eight keys, while the message counts them all.
    for (size_t i = 0; i < missing.size() && i < 8; i++) list += (i ? ", " : "") + missing[i];
    if (missing.size() > 8) list += ", ...";
    p.push_back({f.stop_line, 0, std::to_string(missing.size()) + " of the book's " + std::to_string(lin_book_records) +
                                     " records missing: " + list});
  }
  // Problems were added record by record and then for the whole file, so they need sorting into
  // line order.
  sort_by_place(p);
  return p;
}
