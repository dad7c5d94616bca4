// Packing a book's UTF-8 source into a data file, and unpacking a data file back to a source.
#include "booksource.h"

#include "cp866.h"
#include "utf8.h"

#include <cstdio>
#include <map>

std::optional<uint8_t> text_code(char32_t c) {
  std::optional<uint8_t> code = cp866::code_of(c);
  if (code == '\n' || code == '\r') return std::nullopt;
  return code;
}

namespace {

struct Packer {
  explicit Packer(std::vector<SourceError> &e) : errors(e) {}
  std::vector<SourceError> &errors;
  std::map<int, int> seen;  // hexagram number: the line of its header
  std::string out;

  // The record being read: its header line (0: none yet), number (-1: a bad header), label.
  int head_line = 0;
  int number = -1;
  std::string label;
  std::vector<std::string> lines;

  void error(int line, int column, const std::string &text) { errors.push_back({line, column, text}); }

  // The codes of the characters of S, which begins at column of the source line.
  std::string encode(const std::string &s, int line, int column);
  void header(const std::string &l, int line);
  void text_line(const std::string &l, int line);
  void end_record();
};

std::string unicode_name(char32_t c) {
  char s[16];
  snprintf(s, sizeof s, "U+%04X", unsigned(c));
  return s;
}

std::string why_not(char32_t c) {
  if (c == '\t') return "a tab: the font has none; use spaces";
  if (c == '\r') return "a CR inside the line";
  if (c == U'\uFEFF') return "a byte order mark inside the text";
  if (c == cp866::chars[0x0A]) return utf8::encode(c) + " shows at code 0Ah, the line end, which no line can hold";
  if (c == cp866::chars[0x0D]) return utf8::encode(c) + " shows at code 0Dh, a CR, which the program drops";
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return "control character " + unicode_name(c) + " is not in the font";
  return unicode_name(c) + " " + utf8::encode(c) + " is not in the font";
}

std::string Packer::encode(const std::string &s, int line, int column) {
  std::string codes;
  for (size_t i = 0; i < s.size(); column++) {
    std::optional<char32_t> c = utf8::decode(s, i);
    if (!c) {
      error(line, column, "byte " + dat_hex((unsigned char)s[i]) + " is not UTF-8");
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

void Packer::header(const std::string &l, int line) {
  end_record();
  head_line = line;
  number = -1;
  lines.clear();
  size_t end = 3;
  while (end < l.size() && l[end] >= '0' && l[end] <= '9') end++;
  if (l.size() < 4 || l[2] != ' ' || end == 3) {
    error(line, 0, "a header is \"%% N\" and its label, as \"%% 1 Qian\" (a text line that begins with %% takes a \\ before it)");
    return;
  }
  if (end - 3 > 2 || std::stoi(l.substr(3, end - 3)) > dat_hexagrams) {
    error(line, 4, "hexagram number " + l.substr(3, end - 3) + " is out of range: 0 to " + std::to_string(dat_hexagrams));
    return;
  }
  int n = std::stoi(l.substr(3, end - 3));
  auto [at, added] = seen.emplace(n, line);
  if (!added) {
    error(line, 0, "hexagram " + std::to_string(n) + " again (first at line " + std::to_string(at->second) +
                       "): the program would never show this record");
    return;
  }
  number = n;
  label = encode(l.substr(end), line, int(end) + 1);
}

void Packer::text_line(const std::string &l, int line) {
  bool escaped = !l.empty() && l[0] == '\\';
  std::string codes = encode(escaped ? l.substr(1) : l, line, escaped ? 2 : 1);
  if (codes.size() > size_t(dat_shown_bytes))
    error(line, 0, std::to_string(codes.size()) + " characters: a line holds " + std::to_string(dat_shown_bytes) + " at most");
  lines.push_back(codes);
  if (lines.size() == size_t(dat_max_lines) + 1 && number >= 0)
    error(head_line, 0, "hexagram " + std::to_string(number) + " has more than " + std::to_string(dat_max_lines) +
                            " lines (the " + std::to_string(dat_max_lines + 1) + "th is line " + std::to_string(line) +
                            "): a record holds " + std::to_string(dat_max_lines) + " at most");
}

void Packer::end_record() {
  if (number < 0) return;
  out += char(dat_bias + number);
  out += char(dat_bias + lines.size());
  out += label + "\r\n";
  for (const std::string &l : lines) out += l + "\r\n";
}

}  // namespace

bool pack_source(const std::string &source, std::string &dat, std::vector<SourceError> &errors) {
  errors.clear();
  Packer p(errors);
  size_t at = source.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // a byte order mark from an editor
  for (int line = 1; at < source.size(); line++) {
    size_t lf = source.find('\n', at);
    std::string l = source.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
    at = lf == std::string::npos ? source.size() : lf + 1;
    if (!l.empty() && l.back() == '\r') l.pop_back();  // CR LF from an editor
    if (l.compare(0, 2, "%%") == 0)
      p.header(l, line);
    else if (p.head_line)
      p.text_line(l, line);
    else if (!l.empty() && l[0] != '#')
      p.error(line, 0, "text before the first record: only # comment lines come before the first %% header");
  }
  p.end_record();
  if (!p.head_line && errors.empty())
    p.error(1, 0, "no record: a book holds at least one %% header, or the program shows nothing");
  if (!errors.empty()) return false;
  dat = p.out;
  return true;
}

namespace {

// The UTF-8 of a header's label or a text line, noting each byte that would pack back to
// another code. column is the column of the first byte in the file's line.
std::string decode(const std::string &codes, int line, int column, std::vector<DatProblem> &notes) {
  for (size_t i = 0; i < codes.size(); i++) {
    uint8_t b = uint8_t(codes[i]);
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

std::string unpack_dat(const std::string &bytes, std::vector<DatProblem> &notes) {
  notes.clear();
  DatFile f = read_dat(bytes);
  std::string s;
  std::map<int, int> seen;
  for (const DatRecord &rec : f.records) {
    std::string label = decode(rec.tail, rec.line, 3, notes);
    if (!rec.tail.empty() && rec.tail[0] >= '0' && rec.tail[0] <= '9')
      notes.push_back({rec.line, 3, "the label begins with a digit, which would read as part of the number"});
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
      std::string text = decode(l, line, 1, notes);
      if (text.compare(0, 2, "%%") == 0 || text.compare(0, 1, "\\") == 0) text = "\\" + text;
      s += text + "\n";
    }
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
  if (f.records.empty()) notes.push_back({1, 0, "no record: pack makes no book without one"});
  note_line_ends(bytes, notes);
  sort_by_place(notes);
  return s;
}
