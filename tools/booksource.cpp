// SPDX-License-Identifier: MIT
// Packing a book's UTF-8 source into a data file, and unpacking a data file back to a source.
#include "booksource.h"

#include "cp866.h"
#include "linefile.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <map>

// Turns a book's source into its data and line files, and such files back into a source. Packing
// is a stream: feed holds back four bytes until the encoding is known, bytes cuts at LF, line
// tells headers from text, and a record is written when the next header or finish closes it. An
// error empties what was packed and stops further output, but reading goes on so that later errors
// are reported too. Unpacking reads whole files, writes what it can and collects notes on whatever
// would not pack back. Both directions rest on text_code, which refuses codes that would break a
// line.
std::optional<uint8_t> text_code(char32_t c) {
  std::optional<uint8_t> code = cp866::code_of(c);
  if (code == '\n' || code == '\r') return std::nullopt;
  return code;
}

std::optional<int> hexagram_number(std::string_view s) {
  // Two characters at most keep n below 100, so the sum cannot overflow. The leading zero is
  // refused just for two characters, which lets "0" itself through.
  if (s.empty() || s.size() > 2 || (s.size() == 2 && s[0] == '0')) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > dat_hexagrams) return std::nullopt;
  return n;
}

std::string wide_encoding(std::string_view b) {
  // Past the end this gives -1, which is neither zero nor positive, so a missing byte does not
  // pass for a NUL in the tests below.
  auto at = [&](size_t i) { return i < b.size() ? int(uint8_t(b[i])) : -1; };
  // The length is given because the literal holds NULs and would otherwise end at the first one.
  // The four-byte marks come first, since FF FE also begins the UTF-32LE mark.
  if (b.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) return "UTF-32LE";
  if (b.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) return "UTF-32BE";
  if (b.substr(0, 2) == "\xFF\xFE") return "UTF-16LE";
  if (b.substr(0, 2) == "\xFE\xFF") return "UTF-16BE";
  // Without a mark, the NULs around an ASCII character decide: "#" is 23 00 00 00 in UTF-32LE and
  // 23 00 in UTF-16LE. The UTF-32 tests must come first, as the first of these would pass the
  // UTF-16LE test too.
  if (b.size() >= 4 && at(0) && !at(1) && !at(2) && !at(3)) return "UTF-32LE";
  if (b.size() >= 4 && !at(0) && !at(1) && !at(2) && at(3)) return "UTF-32BE";
  if (b.size() >= 2 && at(0) && !at(1)) return "UTF-16LE";
  if (b.size() >= 2 && !at(0) && at(1) > 0) return "UTF-16BE";
  return "";
}

namespace {

std::string unicode_name(char32_t c) {
  char s[16];
  snprintf(s, sizeof s, "U+%04X", unsigned(c));
  return s;
}

std::string why_not(char32_t c) {
  // Reached for characters that text_code refused. The special cases stand before the general
  // ones, or a tab and a CR would be reported as plain control characters.
  if (c == '\t') return "a tab: the font has none; use spaces";
  if (c == '\r') return "a CR inside the line";
  if (c == U'\uFEFF') return "a byte order mark inside the text";
  if (c == cp866::chars[0x0A]) return utf8::encode(c) + " shows at code 0Ah, the line end, which no line can hold";
  if (c == cp866::chars[0x0D]) return utf8::encode(c) + " shows at code 0Dh, a CR, which the program drops";
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return "control character " + unicode_name(c) + " is not in the font";
  return unicode_name(c) + " " + utf8::encode(c) + " is not in the font";
}

// A word of the source in a message: printable ASCII as it is, other bytes as \xNN, at most
// 20 bytes of it.
std::string quoted(std::string_view s) {
  std::string q = "\"";
  for (size_t i = 0; i < s.size() && i < 20; i++) {
    // The unsigned copy keeps a byte from 80h up at two hex digits; a negative char would print as
    // eight. The quote and the backslash are escaped as well, so a 6 followed by a quote shows as
    // "6\x22" and the message stays unambiguous.
    uint8_t b = uint8_t(s[i]);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
      q += char(b);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", b);
      q += hex;
    }
  }
  return q + (s.size() > 20 ? "...\"" : "\"");
}

}  // namespace

// What packing remembers between pieces of the source. header starts a record, text_line fills it
// and end_record writes it. The files being made hold error-free records: once errors is above 0,
// nothing more is added to them.
struct BookPacker::State {
  std::function<void(SourceError &&)> report;
  size_t errors = 0;
  std::map<int, int> seen;  // hexagram number: the line of its header
  std::string out;          // the records packed so far, while there is no error
  std::string lin;          // the line records packed so far, the same way
  std::map<std::pair<int, int>, int> lin_seen;  // a line record's key: the line of its header
  // Counts data file records alone, so a source that has nothing but line records is still refused
  // by finish.
  size_t dat_records = 0;

  std::string start;     // the first bytes, until they tell whether the source is UTF-8
  bool started = false;  // the encoding is known
  bool wide = false;     // the source is UTF-16 or UTF-32: the rest is not read
  std::string partial;   // the line read so far
  int line_no = 0;

  // The record being read: its header line (0: none yet), number (-1: a bad header), label,
  // its lines (counted, and kept up to a record's most).
  int head_line = 0;
  int number = -1;
  int place = 0;  // 0: a record of the data file; 1 to 7: a line record
  std::string label;
  std::vector<std::string> lines;
  size_t line_count = 0;

  // The count does not go back to 0, so one error is enough for finish to give no file. Clearing
  // the buffers also drops the records packed before it.
  void error(int line, int column, const std::string &text) {
    errors++;
    out.clear();
    lin.clear();
    report({line, column, text});
  }

  void bytes(std::string_view piece);
  void line(std::string l);
  // The codes of the characters of S, which begins at column of the source line.
  std::string encode(const std::string &s, int line, int column);
  void header(const std::string &l, int line);
  void line_header(std::string_view key, int line);
  void text_line(const std::string &l, int line);
  void end_record();
};

std::string BookPacker::State::encode(const std::string &s, int line, int column) {
  std::string codes;
  // The column counts characters while i counts bytes, which decode moves on: in a two-byte
  // letter, an "a" and a tab, the tab is at column 3 although three bytes precede it.
  for (size_t i = 0; i < s.size(); column++) {
    std::optional<char32_t> c = utf8::decode(s, i);
    if (!c) {
      error(line, column, "byte " + dat_hex((unsigned char)s[i]) + " is not UTF-8");
      // Skips a single byte and tries again from the next, so each bad byte gets its own error and
      // a good character after it is still read.
      i++;
      continue;
    }
    if (std::optional<uint8_t> code = text_code(*c))
      codes += char(*code);
    else
      error(line, column, why_not(*c));
  }
  return codes;
}

// "%%", a space, the number, then the end of the line or a space and the label.
void BookPacker::State::header(const std::string &l, int line) {
  // Must come before the assignments below, since it writes the previous record from the very
  // fields that they reset.
  end_record();
  head_line = line;
  // Stays -1 until the whole header is accepted. The text under a refused header is then still
  // checked for bad characters, but end_record writes nothing for it.
  number = -1;
  place = 0;
  lines.clear();
  line_count = 0;
  // The shortest header, "%% 0", has four characters; testing the size first keeps the two indexes
  // inside the line.
  if (l.size() < 4 || l[2] != ' ' || l[3] < '0' || l[3] > '9') {
    error(line, 0, "a header is \"%% N\" and its label, as \"%% 1 Qian\" (a text line that begins with %% takes a \\ before it)");
    return;
  }
  size_t end = std::min(l.find(' ', 3), l.size());
  // A point makes it a line record if the key runs to the end of the line. "%% 3.2 x" goes on to
  // the number test instead, fails there and gets the hint about labels.
  if (l.find('.', 3) < end && end == l.size()) return line_header(std::string_view(l).substr(3, end - 3), line);
  std::optional<int> n = hexagram_number(std::string_view(l).substr(3, end - 3));
  if (!n) {
    std::string_view token = std::string_view(l).substr(3, end - 3);
    error(line, 4, "hexagram number " + quoted(token) + " is not one of 0 to " + std::to_string(dat_hexagrams) +
                       " in decimal, as in \"%% 7 Shi\"" +
                       (token.find('.') != std::string_view::npos ? " (a line record, \"%% N.P\", has no label)" : ""));
    return;
  }
  // emplace keeps the entry of the first header, so the message can name its line. The repeated
  // record leaves number at -1 and is not written.
  auto [at, added] = seen.emplace(*n, line);
  if (!added) {
    error(line, 0, "hexagram " + std::to_string(*n) + " again (first at line " + std::to_string(at->second) +
                       "): the program would never show this record");
    return;
  }
  number = *n;
  // The label keeps its leading space: in "%% 1 Qian" end is 4, the label is " Qian" and its first
  // column is 5.
  label = encode(l.substr(end), line, int(end) + 1);
}

// "%% N.P": the text of line P of hexagram N, or the book's word P for N 0; no label.
void BookPacker::State::line_header(std::string_view key, int line) {
  // The key must both parse and be one that holds text, for which lin_lines_allowed gives other
  // than 0. After a refusal place is still 0, so the text below is measured by the data file's
  // limits.
  std::optional<std::pair<int, int>> k = lin_key_of(key);
  if (!k || !lin_lines_allowed(k->first, k->second)) {
    error(line, 4, "line record " + quoted(key) + " is none of 1.1 to 64.6, 1.7 and 2.7 (all lines moving in 1 "
                   "and 2), nor of the book's words 0.1 to 0.4");
    return;
  }
  auto [at, added] = lin_seen.emplace(*k, line);
  if (!added) {
    error(line, 0, "line record " + std::string(key) + " again (first at line " + std::to_string(at->second) +
                       "): the program would never show this one");
    return;
  }
  number = k->first;
  // A place above 0 is what makes text_line and end_record treat the record as one of the line
  // file.
  place = k->second;
}

void BookPacker::State::text_line(const std::string &l, int line) {
  // One leading backslash is taken off, whatever follows it: "\%% a" becomes "%% a" and "\\a"
  // becomes "\a". The text then begins at column 2 of the source line.
  bool escaped = !l.empty() && l[0] == '\\';
  std::string codes = encode(escaped ? l.substr(1) : l, line, escaped ? 2 : 1);
  if (place) {
    size_t allowed = size_t(lin_lines_allowed(number, place));
    if (codes.size() > size_t(lin_shown_bytes))
      error(line, 0, std::to_string(codes.size()) + " characters: a line record's line holds " +
                         std::to_string(lin_shown_bytes) + " at most, the width of its screen");
    // Comparing for equality reports the excess once, at the first line too many, and not again
    // for each line after it.
    if (++line_count == allowed + 1 && number >= 0)
      error(line, 0, "line record " + lin_key(number, place) + " has more than " + std::to_string(allowed) +
                         (allowed == 1 ? " line" : " lines") + ", which its screen holds");
    lines.push_back(codes);
    return;
  }
  if (codes.size() > size_t(dat_shown_bytes))
    error(line, 0, std::to_string(codes.size()) + " characters: a line holds " + std::to_string(dat_shown_bytes) + " at most");
  // Counts every line but keeps no more than a record can hold, so an endless record does not fill
  // memory. The error comes once, at the 19th line, and points to the header.
  if (++line_count <= size_t(dat_max_lines)) lines.push_back(codes);
  if (line_count == size_t(dat_max_lines) + 1 && number >= 0)
    error(head_line, 0, "hexagram " + std::to_string(number) + " has more than " + std::to_string(dat_max_lines) +
                            " lines (the " + std::to_string(dat_max_lines + 1) + "th is line " + std::to_string(line) +
                            "): a record holds " + std::to_string(dat_max_lines) + " at most");
}

void BookPacker::State::end_record() {
  // Nothing to write: either no header came yet or the last one was refused.
  if (number < 0) return;
  if (place) {
    // A line record needs text, whereas a data record may have no lines and then gets the count
    // byte 40h.
    if (lines.empty())
      error(head_line, 0, "line record " + lin_key(number, place) + " has no text line: a line record holds 1 or 2");
    if (errors) return;
    // "%% 1.3" with one text line becomes 41h 43h 41h CR LF, then the text and its CR LF.
    lin += char(dat_bias + number);
    lin += char(dat_bias + place);
    lin += char(dat_bias + lines.size());
    lin += "\r\n";
    for (const std::string &l : lines) lin += l + "\r\n";
    return;
  }
  if (errors) return;
  dat_records++;
  // "%% 1 Qian" with two text lines becomes 41h 42h, " Qian" and CR LF, then the lines. The number
  // is not reset here, so a record must be closed just once, by the next header or by finish.
  out += char(dat_bias + number);
  out += char(dat_bias + lines.size());
  out += label + "\r\n";
  for (const std::string &l : lines) out += l + "\r\n";
}

void BookPacker::State::line(std::string l) {
  line_no++;
  // The mark has to go before the test for %%, or a header on the first line would not be
  // recognized.
  if (line_no == 1 && l.compare(0, 3, "\xEF\xBB\xBF") == 0) l.erase(0, 3);  // a byte order mark from an editor
  // Takes off a single CR; another one before it stays in the line and is reported by encode.
  if (!l.empty() && l.back() == '\r') l.pop_back();  // CR LF from an editor
  // After any header, even a refused one, head_line is set and every other line is text. A line
  // that begins with # is therefore a comment just before the first record.
  if (l.compare(0, 2, "%%") == 0)
    header(l, line_no);
  else if (head_line)
    text_line(l, line_no);
  else if (!l.empty() && l[0] != '#')
    error(line_no, 0, "text before the first record: only # comment lines come before the first %% header");
}

void BookPacker::State::bytes(std::string_view piece) {
  for (size_t at = 0; at < piece.size();) {
    size_t lf = piece.find('\n', at);
    if (lf == std::string_view::npos) {
      // Keeps the beginning of a line that the next piece completes: "%% 1 Qi" and then "an" with
      // an LF still make one header.
      partial.append(piece.substr(at));
      return;
    }
    partial.append(piece.substr(at, lf - at));
    line(std::move(partial));
    // A moved-from string may hold anything, so it is emptied before the next line is gathered.
    partial.clear();
    at = lf + 1;
  }
}

BookPacker::BookPacker(std::function<void(SourceError &&)> report) : s_(std::make_unique<State>()) {
  // The callback runs inside feed and finish, so whatever it refers to must live until the last of
  // these calls.
  s_->report = std::move(report);
}

// Defined here, where State is complete, because the unique_ptr needs the full type to delete it.
BookPacker::~BookPacker() = default;

size_t BookPacker::errors() const { return s_->errors; }

void BookPacker::feed(std::string_view piece) {
  State &s = *s_;
  if (s.wide) return;
  if (!s.started) {
    // Takes what is still missing from the first four bytes, be it spread over several calls.
    // start cannot grow past 4, so the subtraction does not wrap.
    size_t n = std::min(piece.size(), 4 - s.start.size());
    s.start.append(piece.substr(0, n));
    piece.remove_prefix(n);
    if (s.start.size() < 4) return;
    s.started = true;
    std::string wide = wide_encoding(s.start);
    if (!wide.empty()) {
      // One error stands for the whole source: later pieces are dropped at the top of feed instead
      // of giving an error for every byte.
      s.wide = true;
      s.error(1, 0, "the source is " + wide + " text: a source is UTF-8 (iconv -f " + wide + " -t UTF-8 converts it)");
      return;
    }
    // The held bytes go in ahead of the rest of the piece, which keeps the source in order.
    s.bytes(s.start);
  }
  s.bytes(piece);
}

bool BookPacker::finish(std::string &dat) {
  // Line records are checked here as well, and an error in one fails the book; just their packed
  // bytes are thrown away.
  std::string lin;
  return finish(dat, lin);
}

bool BookPacker::finish(std::string &dat, std::string &lin) {
  State &s = *s_;
  // A source of fewer than four bytes has not been judged yet, so its encoding is settled from
  // what there is.
  if (!s.started) {
    s.started = true;
    std::string wide = wide_encoding(s.start);
    if (!wide.empty()) {
      s.wide = true;
      s.error(1, 0, "the source is " + wide + " text: a source is UTF-8 (iconv -f " + wide + " -t UTF-8 converts it)");
    } else {
      s.bytes(s.start);
    }
  }
  if (s.wide) return false;
  // A last line without LF counts like the others. When the source ends in LF, partial is empty
  // and no extra blank line is added to the last record.
  if (!s.partial.empty()) s.line(std::move(s.partial));
  s.partial.clear();
  s.end_record();
  // Asked only when there was no error, since after one dat_records may be 0 although the source
  // has records.
  if (!s.dat_records && !s.errors)
    s.error(1, 0, "no record: a book holds at least one %% header, or the program shows nothing");
  // On failure dat and lin keep what the caller had in them.
  if (s.errors) return false;
  dat = std::move(s.out);
  lin = std::move(s.lin);
  return true;
}

bool pack_source(const std::string &source, std::string &dat, std::vector<SourceError> &errors) {
  std::string lin;
  return pack_book(source, dat, lin, errors);
}

bool pack_book(const std::string &source, std::string &dat, std::string &lin, std::vector<SourceError> &errors) {
  // Errors of an earlier call are dropped; this call's are added in the order in which they are
  // found.
  errors.clear();
  BookPacker p([&](SourceError &&e) { errors.push_back(std::move(e)); });
  p.feed(source);
  return p.finish(dat, lin);
}

namespace {

// The UTF-8 of a header's label or a text line, noting each byte that would pack back to
// another code. column is the column of the first byte in the file's line.
std::string decode(const std::string &codes, int line, int column, std::vector<DatProblem> &notes) {
  for (size_t i = 0; i < codes.size(); i++) {
    uint8_t b = uint8_t(codes[i]);
    // Sends the byte through the same tables as packing: to its character and back to a code. No
    // code at all also fails the comparison, and the note then says that the byte cannot be
    // written.
    std::optional<uint8_t> back = text_code(cp866::chars[b]);
    if (back == b) continue;
    std::string shows = utf8::encode(cp866::chars[b]);
    notes.push_back({line, column + int(i),
                     back ? "byte " + dat_hex(b) + " would pack back as " + dat_hex(*back) + " (both show \"" + shows + "\")"
                          : "byte " + dat_hex(b) + " cannot be written in a source"});
  }
  return cp866::to_utf8(codes);
}

// The line ends that packing would not write: an LF without its CR, a CR that is not before
// an LF, a last line without its line end. Up to the 1Ah that ends the file.
void note_line_ends(const std::string &bytes, std::vector<DatProblem> &notes) {
  size_t end = bytes.find('\x1A');
  if (end == std::string::npos) end = bytes.size();
  int line = 1, bare_lf = 0, first_bare_lf = 0, bare_cr = 0, first_bare_cr = 0;
  for (size_t i = 0; i < end; i++) {
    // The count goes up when the other conditions hold, and its old value of 0 marks the first
    // case, whose line is kept. In CR CR LF the first CR is counted and the second ends the line.
    if (bytes[i] == '\r' && (i + 1 == end || bytes[i + 1] != '\n') && !bare_cr++) first_bare_cr = line;
    if (bytes[i] != '\n') continue;
    if ((i == 0 || bytes[i - 1] != '\r') && !bare_lf++) first_bare_lf = line;
    line++;
  }
  if (bare_cr)
    notes.push_back({first_bare_cr, 0,
                     std::to_string(bare_cr) + (bare_cr == 1 ? " CR does" : " CRs do") +
                         " not end a line: the program drops them, and so does unpack"});
  if (bare_lf)
    notes.push_back({first_bare_lf, 0,
                     std::to_string(bare_lf) + (bare_lf == 1 ? " line ends" : " lines end") +
                         " in LF without CR: pack writes CR LF"});
  if (end > 0 && bytes[end - 1] != '\n')
    notes.push_back({line, 0, "the last line has no line end: pack writes CR LF after every line"});
}

}  // namespace

namespace {

// A text line of a source: its UTF-8, with a \\ before it where it would read as a header.
std::string source_line(const std::string &codes, int line, std::vector<DatProblem> &notes) {
  std::string text = decode(codes, line, 1, notes);
  // The counterpart of text_line, which takes one backslash off: without it "%% a" would come back
  // as a header and "\a" as "a".
  if (text.compare(0, 2, "%%") == 0 || text.compare(0, 1, "\\") == 0) text = "\\" + text;
  return text + "\n";
}

// The source of a line record, noting what pack would not give back.
std::string line_source(const LinRecord &rec, std::map<std::pair<int, int>, int> &seen, std::vector<DatProblem> &notes) {
  std::string key = lin_key(rec.number, rec.place);
  int allowed = lin_lines_allowed(rec.number, rec.place);
  if (!rec.tail.empty())
    notes.push_back({rec.line, 4, "bytes after the header's three: pack writes none"});
  // A record that pack would refuse is noted but still written out, so its text is not lost.
  if (!allowed) notes.push_back({rec.line, 0, "record " + key + ": pack takes no such record"});
  if (rec.lines.empty()) notes.push_back({rec.line, 0, "record " + key + " holds no text line: pack takes 1 or 2"});
  // Needs allowed above 0, or a record of a kind that pack does not take would get a second,
  // pointless note.
  if (allowed && int(rec.lines.size()) > allowed)
    notes.push_back({rec.line, 0, "record " + key + " has " + std::to_string(rec.lines.size()) + " lines: pack takes " +
                                      std::to_string(allowed)});
  auto [at, added] = seen.emplace(std::pair{rec.number, rec.place}, rec.line);
  if (!added)
    notes.push_back({rec.line, 0, "record " + key + " again (first at line " + std::to_string(at->second) +
                                      "): pack takes one record for each"});
  if (rec.present < int(rec.lines.size()))
    notes.push_back({rec.line, 0, "the file ends after " + std::to_string(rec.present) + " of the record's " +
                                      std::to_string(rec.lines.size()) + " lines: the rest are unpacked empty"});
  std::string s = "%% " + key + "\n";
  for (size_t i = 0; i < rec.lines.size(); i++) {
    // Text line i stands i + 1 lines below its header in the file.
    int line = rec.line + 1 + int(i);
    if (rec.lines[i].size() > size_t(lin_shown_bytes))
      notes.push_back({line, 0, std::to_string(rec.lines[i].size()) + " bytes: pack takes " +
                                    std::to_string(lin_shown_bytes) + " at most"});
    s += source_line(rec.lines[i], line, notes);
  }
  return s;
}

}  // namespace

std::string unpack_dat(const std::string &bytes, std::vector<DatProblem> &notes) {
  // Fills the place of the line file's notes, which stay empty when no line file is given.
  std::vector<DatProblem> none;
  return unpack_book(bytes, nullptr, notes, none);
}

std::string unpack_book(const std::string &bytes, const std::string *lin_bytes, std::vector<DatProblem> &notes,
                        std::vector<DatProblem> &lin_notes) {
  notes.clear();
  lin_notes.clear();
  DatFile f = read_dat(bytes);
  std::string s;
  std::map<int, int> seen;
  // Line records stand where a source keeps them: the book's words first, each hexagram's
  // texts after its record, and the rest at the end, always in the line file's order.
  LinFile lf = lin_bytes ? read_lin(*lin_bytes) : LinFile{};
  std::map<std::pair<int, int>, int> lin_seen;
  size_t next_lin = 0;
  // Writes the line records next in turn while they carry this number; a negative number takes all
  // that are left. The position just moves forward: with data records 2 and 1 and line records 1.1
  // and 2.1, nothing follows record 2, 1.1 follows record 1, and 2.1 comes at the end.
  auto lines_of = [&](int number) {
    while (next_lin < lf.records.size() && (number < 0 || lf.records[next_lin].number == number))
      s += line_source(lf.records[next_lin++], lin_seen, lin_notes);
  };
  lines_of(0);
  for (const DatRecord &rec : f.records) {
    std::string label = decode(rec.tail, rec.line, 3, notes);
    // Without the space, number and label would run together: "%% 1Qian" is a header that pack
    // refuses.
    if (!rec.tail.empty() && rec.tail[0] != ' ')
      notes.push_back({rec.line, 3, "the label does not begin with a space, which a source's header has after its number"});
    auto [at, added] = seen.emplace(rec.number, rec.line);
    if (!added)
      notes.push_back({rec.line, 0, "hexagram " + std::to_string(rec.number) + " again (first at line " +
                                        std::to_string(at->second) + "): pack takes one record for each"});
    if (rec.present < int(rec.lines.size()))
      notes.push_back({rec.line, 0, "the file ends after " + std::to_string(rec.present) + " of the record's " +
                                        std::to_string(rec.lines.size()) + " lines: the rest are unpacked empty"});
    s += "%% " + std::to_string(rec.number) + label + "\n";
    for (size_t i = 0; i < rec.lines.size(); i++) {
      const std::string &l = rec.lines[i];
      int line = rec.line + 1 + int(i);
      if (l.size() > size_t(dat_shown_bytes))
        notes.push_back({line, 0, std::to_string(l.size()) + " bytes: pack takes " + std::to_string(dat_shown_bytes) + " at most"});
      s += source_line(l, line, notes);
    }
    // A repeated record does not draw line records to it; they belong after the first one with the
    // number.
    if (added) lines_of(rec.number);
  }
  // Takes the line records whose hexagram has no data record or whose turn did not come in the
  // loop.
  lines_of(-1);
  if (lin_bytes) {
    if (lf.stop == LinFile::bad_header)
      lin_notes.push_back({lf.stop_line, 0, "a header out of range: it and the rest of the file are left out"});
    if (lf.stop == LinFile::cut_header)
      lin_notes.push_back({lf.stop_line, 0, "the file ends inside a header line, which is left out"});
    if (lf.mark_line) lin_notes.push_back({lf.mark_line, 0, "byte 1Ah ends the file: it and what follows are left out"});
    note_line_ends(*lin_bytes, lin_notes);
    // The notes were gathered by kind, with those on line ends last, so they are put in order of
    // place once all are in.
    sort_by_place(lin_notes);
  }
  if (f.stop == DatFile::bad_header)
    notes.push_back({f.stop_line, 0, "a header out of range: it and the rest of the file are left out"});
  if (f.stop == DatFile::cut_header)
    notes.push_back({f.stop_line, 0, "the file ends inside a header line, which is left out"});
  if (f.mark_line)
    notes.push_back({f.mark_line, f.mark_column,
                     f.after_mark_size == 0 ? "byte 1Ah ends the file: unpack leaves it out"
                                          : "byte 1Ah ends the file: it and the " + std::to_string(f.after_mark_size) +
                                                " bytes after it are left out"});
  // Even if line records were written above, pack would refuse such a source.
  if (f.records.empty()) notes.push_back({1, 0, "no record: pack makes no book without one"});
  note_line_ends(bytes, notes);
  sort_by_place(notes);
  return s;
}
