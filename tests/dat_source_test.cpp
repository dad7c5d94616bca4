// SPDX-License-Identifier: MIT
// pack and unpack: the bytes a source packs into, the errors with their lines, and the round
// trip: unpack says exactly when packing its source would not give the file back.
#include "booksource.h"
#include "cp866.h"
#include "utf8.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// Packs UTF-8 sources into data file bytes and unpacks such bytes again, checking the result, the
// reported errors or notes, and their lines and columns. packed serves tests whose source must be
// valid, while BookPacker is driven directly where a source arrives in pieces. round_trips joins
// both directions, and the Unpack tests hold its answer against the notes: a file that comes back
// unchanged has none, and one that does not has at least one. The last tests cover the character
// tables and the UTF-8 decoder underneath.
std::string repeat(const std::string &s, int n) {
  // n must not be negative: the loop counts down and stops at 0.
  std::string r;
  while (n--) r += s;
  return r;
}

std::string packed(const std::string &source) {
  std::string dat;
  std::vector<SourceError> errors;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return a string. A failure is recorded, and the caller goes on with whatever dat holds.
  EXPECT_TRUE(pack_source(source, dat, errors)) << (errors.empty() ? "" : errors[0].text);
  return dat;
}

TEST(Pack, writes_headers_lines_and_codes) {
  // A backslash is an escape only at the start of a line, so the one before "kept" stays. A "#"
  // line and an empty line are skipped before the first record but are text inside one.
  const std::string source =
      "# A comment before the first record\n"
      "\n"
      "%% 1 Qian\n"
      "1. Qian - the Creative\n"
      "\n"
      "  ████████   \\ kept\n"
      "\\%% not a header\n"
      "\\\\ one backslash\n"
      "%% 64\n"
      "Ёж ■ №\n"
      "# text, not a comment\n"
      "%% 0 a note\n"
      "last line without LF";
  // Record 1 has five lines, the empty one included, so its count byte is 45h, "E". Number 64
  // gives 80h, and its two lines give 42h. The last line gets its CR LF though the source has no
  // LF there.
  EXPECT_EQ(packed(source),
            "AE Qian\r\n"
            "1. Qian - the Creative\r\n"
            "\r\n"
            "  \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB   \\ kept\r\n"
            "%% not a header\r\n"
            "\\ one backslash\r\n"
            "\x80\x42\r\n"
            "\xF0\xA6 \xFE \xFC\r\n"
            "# text, not a comment\r\n"
            "@A a note\r\n"
            "last line without LF\r\n");
}

TEST(Pack, takes_an_editor_s_CR_LF_and_byte_order_mark) {
  // Neither the mark nor the CR before an LF may reach the output as text: a mark left in place
  // would keep "%%" from starting the line.
  EXPECT_EQ(packed("\xEF\xBB\xBF%% 2 Kun\r\nline\r\n"), "BA Kun\r\nline\r\n");
}

TEST(Pack, shared_characters_take_the_code_that_is_no_control) {
  // The font draws ↑ at 18h and again at F8h, and packing picks F8h. ☺ has no such second place
  // and keeps its control code 01h.
  EXPECT_EQ(packed("%% 1\n ↑↓→←☺⌂\u00A0\n"), "AA\r\n \xF8\xF9\xF6\xF7\x01\x7F\xFF\r\n");
}

TEST(Pack, a_source_without_records_is_an_error) {
  for (const std::string source : {"", "# only a comment\n", "\xEF\xBB\xBF", "\n\n"}) {
    std::string dat;
    std::vector<SourceError> errors;
    EXPECT_FALSE(pack_source(source, dat, errors)) << testing::PrintToString(source);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(source);
    EXPECT_EQ(errors[0].text.find("no record"), 0u) << errors[0].text;
  }
}

TEST(Pack, reports_every_error_with_its_line_and_writes_nothing) {
  // Columns count characters of the source from 1, not bytes: in "ab — “q”" the dash is at 4 and
  // the opening quote at 6, though the dash takes three bytes. Column 0 stands for the whole line.
  struct Err {
    int line, column;
    const char *phrase;
  };
  struct Case {
    const char *name;
    std::string source;
    std::vector<Err> errors;
  };
  const Case cases[] = {
      {"text before the first record", "# c\nhello\n%% 1\n", {{2, 0, "text before the first record"}}},
      {"a character the font lacks", "%% 1\nab — “q”\n",
       {{2, 4, "U+2014 — is not in the font"}, {2, 6, "U+201C"}, {2, 8, "U+201D"}}},
      {"a tab", "%% 1\na\tb\n", {{2, 2, "a tab"}}},
      {"a CR inside a line", "%% 1\na\rb\n", {{2, 2, "a CR inside the line"}}},
      {"a control character", "%% 1\na\x01" "b\n", {{2, 2, "control character U+0001"}}},
      {"◙ is the line end", "%% 1\n◙\n", {{2, 1, "code 0Ah, the line end"}}},
      {"♪ is a CR", "%% 1\n♪\n", {{2, 1, "code 0Dh, a CR"}}},
      {"not UTF-8", "%% 1\nab\xC3(\n%% 2 \xFF\n", {{2, 3, "byte C3h is not UTF-8"}, {3, 6, "byte FFh is not UTF-8"}}},
      {"a line of 80 characters", "%% 1\n" + std::string(80, 'x') + "\n", {{2, 0, "80 characters: a line holds 79 at most"}}},
      {"80 characters with its escape", "%% 1\n\\%%" + std::string(77, 'x') + "\n", {}},
      {"79 Cyrillic letters are 79 bytes", "%% 1\n" + repeat("Ж", 79) + "\n", {}},
      {"19 lines", "%% 1\n%% 7 Shi\n" + std::string(19, '\n') + "%% 8\n",
       {{2, 0, "hexagram 7 has more than 18 lines (the 19th is line 21)"}}},
      {"number out of range", "%% 65 x\n%% 100\n", {{1, 4, "hexagram number \"65\" is not one of 0 to 64 in decimal"}, {2, 4, "\"100\""}}},
      // One rule for every form of the number: decimal digits, no leading zero, then a space.
      {"numbers in other forms", "%% 0x10 x\n%% 6.4 x\n%% 12abc\n%% 0001 x\n%% 01\n%% 1Qian\n%% 1\tQian\n",
       {{1, 4, "hexagram number \"0x10\" is not one of 0 to 64"}, {2, 4, "\"6.4\""}, {3, 4, "\"12abc\""},
        {4, 4, "\"0001\""}, {5, 4, "\"01\""}, {6, 4, "\"1Qian\""}, {7, 4, "\"1\\x09Qian\""}}},
      {"numbers in decimal", "%% 0\n%% 7 Shi\n%% 64 x\n%% 10\n", {}},
      {"a malformed header", "%%1\n%% \n%%  3\n%% x\n%% +1\n",
       {{1, 0, "a header is \"%% N\""}, {2, 0, "a header"}, {3, 0, "a header"}, {4, 0, "a header"}, {5, 0, "a header"}}},
      {"a duplicate", "%% 3 Zhun\na\n%% 3 again\nb\n", {{3, 0, "hexagram 3 again (first at line 1)"}}},
      {"a bad character in a label", "%% 3 Zhun—\n", {{1, 10, "U+2014"}}},
  };
  for (const Case &c : cases) {
    // A value that no pack would produce, to show below that a failed pack leaves the output as it
    // was.
    std::string dat = "untouched";
    std::vector<SourceError> errors;
    bool ok = pack_source(c.source, dat, errors);
    EXPECT_EQ(ok, c.errors.empty()) << c.name;
    if (!ok) {
      EXPECT_EQ(dat, "untouched") << c.name;
    }
    // Every expected error must be there and no other, and the sizes must match before the loop
    // indexes both lists.
    ASSERT_EQ(errors.size(), c.errors.size()) << c.name << (errors.empty() ? "" : ": " + errors[0].text);
    for (size_t i = 0; i < errors.size(); i++) {
      EXPECT_EQ(errors[i].line, c.errors[i].line) << c.name << ": " << errors[i].text;
      EXPECT_EQ(errors[i].column, c.errors[i].column) << c.name << ": " << errors[i].text;
      EXPECT_NE(errors[i].text.find(c.errors[i].phrase), std::string::npos) << c.name << ": " << errors[i].text;
    }
  }
}

// A source in UTF-16 or UTF-32 is named as such, in one error, by its byte order mark or by
// the NUL bytes of its ASCII; a piece of the source at a time tells the same.
TEST(Pack, names_a_source_in_UTF16_or_UTF32) {
  // The s suffix keeps the NUL bytes in the strings. The literals are split before a "1" because
  // "\01" would be read as one octal escape instead of a NUL and a digit.
  const std::pair<std::string, const char *> cases[] = {
      {"\xFF\xFE%\0%\0 \0" "1\0\n\0x\0\n\0"s, "UTF-16LE"},
      {"\xFE\xFF\0%\0%\0 \0" "1\0\n"s, "UTF-16BE"},
      {"%\0%\0 \0" "1\0\n\0x\0\n\0"s, "UTF-16LE"},
      {"\0%\0%\0 \0" "1"s, "UTF-16BE"},
      {"\xFF\xFE\0\0%\0\0\0"s, "UTF-32LE"},
      {"\0\0\xFE\xFF\0\0\0%"s, "UTF-32BE"},
      {"%\0\0\0%\0\0\0"s, "UTF-32LE"},
      {"\0\0\0%\0\0\0%"s, "UTF-32BE"},
      {"#\0"s, "UTF-16LE"},
  };
  for (const auto &[source, name] : cases) {
    // Piece size 1 splits the byte order mark and each wide character over several calls, so the
    // encoding has to be recognised across calls to feed.
    for (size_t piece : {size_t(1), source.size()}) {
      std::vector<SourceError> errors;
      BookPacker p([&](SourceError &&e) { errors.push_back(e); });
      for (size_t at = 0; at < source.size(); at += piece) p.feed(std::string_view(source).substr(at, piece));
      std::string dat;
      EXPECT_FALSE(p.finish(dat)) << name;
      // One error for the whole source, not one for each NUL byte in it.
      ASSERT_EQ(errors.size(), 1u) << name;
      EXPECT_EQ(errors[0].text.find(std::string("the source is ") + name + " text: a source is UTF-8"), 0u)
          << errors[0].text;
    }
  }
  // UTF-8 gives an empty name, with its own byte order mark too.
  EXPECT_EQ(wide_encoding("%% 1 Qian"), "");
  EXPECT_EQ(wide_encoding("\xEF\xBB\xBF%%"), "");
}

// Fed a byte at a time, a source packs as it does whole.
TEST(Pack, a_source_in_pieces_packs_as_a_whole) {
  // Fed by bytes, this splits the mark, a CR LF, an escape and two characters of several bytes
  // between calls, and it ends without an LF, so finish has to complete the last line.
  const std::string source = "\xEF\xBB\xBF# c\r\n%% 1 Qian\r\nЖ █\n\\%% x\n%% 2\nlast";
  std::string whole = packed(source), pieces;
  // The source is valid, so any error that is reported fails the test at once.
  BookPacker p([](SourceError &&e) { ADD_FAILURE() << e.text; });
  // The view points at the loop variable, which the next byte replaces, so the packer has to keep
  // for itself what it still needs.
  for (char c : source) p.feed(std::string_view(&c, 1));
  EXPECT_TRUE(p.finish(pieces));
  EXPECT_EQ(pieces, whole);
}

// The bound of what hexora-dat reads takes the most bytes a character of the font can take.
TEST(Pack, a_character_of_the_font_is_at_most_three_bytes_of_UTF8) {
  // Three bytes reach up to U+FFFF, so a table entry beyond that would fail here.
  for (int c = 0; c < 256; c++) EXPECT_LE(utf8::encode(cp866::chars[c]).size(), 3u) << c;
}

// The largest book there can be stays within the bounds that hexora-dat reads up to.
TEST(Pack, the_largest_book_is_within_its_bounds) {
  std::string source;
  for (int n = 0; n <= 64; n++) {
    source += "%% " + std::to_string(n) + "\r\n";
    // Two backslashes in the source pack into one, and each █ into one byte, so a line is 79
    // bytes, the most allowed, while its source takes 2 + 78 * 3 + 2 = 238 bytes with the CR LF.
    for (int i = 0; i < 18; i++) source += "\\\\" + repeat("█", 78) + "\r\n";
  }
  std::string dat = packed(source);
  // With 4 bytes of header and 18 lines of 81 bytes, a record has 1462 bytes, and the 65 records
  // come to 95030.
  EXPECT_EQ(dat.size(), dat_largest_file);
  EXPECT_LE(source.size(), dat_largest_source);
  EXPECT_GE(dat_input_limit, 3 * source.size());
}

TEST(Unpack, writes_the_source_with_escapes_and_the_font_s_characters) {
  std::vector<DatProblem> notes;
  // Only lines that pack would misread get a backslash: those that begin with "%%" or with a
  // backslash. "#z" needs none, since comments end at the first record. "B@" has no text lines and
  // gives a bare header.
  std::string source = unpack_dat(
      "AE Qian\r\n%% x\r\n\\y\r\n#z\r\n\x01\xF8\xDB\xFF\xF0\r\n\r\n"
      "B@\r\n",
      notes);
  EXPECT_EQ(source, "%% 1 Qian\n\\%% x\n\\\\y\n#z\n☺↑█\u00A0Ё\n\n%% 2\n");
  EXPECT_TRUE(notes.empty()) << notes[0].text;
}

// Packing what unpack wrote gives the file back exactly when unpack has no notes.
bool round_trips(const std::string &bytes, std::vector<DatProblem> &notes) {
  // The notes come from unpack_dat alone. They are not cleared here, so callers pass a fresh
  // vector for each file.
  std::string source = unpack_dat(bytes, notes), back;
  std::vector<SourceError> errors;
  // A source that does not pack counts as a failed round trip, just like one that packs into other
  // bytes.
  return pack_source(source, back, errors) && back == bytes;
}

TEST(Unpack, round_trips_a_file_that_pack_could_have_written) {
  // These are the edges of what pack can write: a label with a high byte, a record without lines,
  // record 0 with an empty line, lines that need an escape, a line of 79 bytes, and 18 empty lines
  // (count byte 52h, "R").
  const std::string files[] = {
      "AA Qian, the Creative \xFE\r\nx\r\n",
      "A@\r\n",
      "@A a note\r\n\r\nAB\r\n%%\r\n\\\r\n",
      "AA\r\n" + std::string(79, '\xDB') + "\r\n",
      "\x80R\r\n" + repeat("\r\n", 18),
  };
  for (const std::string &f : files) {
    std::vector<DatProblem> notes;
    EXPECT_TRUE(round_trips(f, notes)) << testing::PrintToString(f);
    EXPECT_TRUE(notes.empty()) << testing::PrintToString(f) << ": " << notes[0].text;
  }
}

TEST(Unpack, notes_each_reason_why_a_file_would_not_come_back) {
  // Describes the first note only; a file may have more.
  struct Case {
    const char *name;
    std::string bytes;
    int line, column;
    const char *phrase;
  };
  const Case cases[] = {
      {"LF line ends", "AA\r\nx\nBA\r\ny\n", 2, 0, "2 lines end in LF without CR"},
      {"a CR inside a line", "AA\r\nx\ry\r\n", 2, 0, "1 CR does not end a line"},
      {"two CRs at a line end", "AA\r\r\nx\r\n", 1, 0, "1 CR does not end a line"},
      {"no line end at the end", "AA\r\nx", 2, 0, "the last line has no line end"},
      {"a DOS end mark", "AA\r\nx\r\n\x1A", 3, 1, "byte 1Ah ends the file: unpack leaves it out"},
      {"records after 1Ah", "AA\r\nx\r\n\x1A" "BA\r\ny\r\n", 3, 1, "the 7 bytes after it"},
      {"a NUL", "AA\r\nx\0y\r\n"s, 2, 2, "byte 00h would pack back as 20h"},
      {"a PC arrow", "AA\r\n\x18\r\n", 2, 1, "byte 18h would pack back as F8h"},
      {"a label that begins with a digit", "AA2 x\r\ny\r\n", 1, 3, "the label does not begin with a space"},
      {"a label without its space", "AAQian\r\ny\r\n", 1, 3, "the label does not begin with a space"},
      {"a duplicate", "AA\r\nx\r\nAA\r\ny\r\n", 3, 0, "hexagram 1 again (first at line 1)"},
      {"a line over 79 bytes", "AA\r\n" + std::string(80, 'x') + "\r\n", 2, 0, "80 bytes: pack takes 79 at most"},
      {"a record cut short", "AC\r\nx\r\n", 1, 0, "the file ends after 1 of the record's 3 lines"},
      {"a header out of range", "AA\r\nx\r\nBS\r\ny\r\n", 3, 0, "a header out of range"},
      {"a header cut by the end", "AA\r\nx\r\nB", 3, 0, "the file ends inside a header line"},
      {"no record at all", "", 1, 0, "no record"},
  };
  for (const Case &c : cases) {
    std::vector<DatProblem> notes;
    EXPECT_FALSE(round_trips(c.bytes, notes)) << c.name;
    // The first note is read below, so the list must not be empty.
    ASSERT_FALSE(notes.empty()) << c.name;
    EXPECT_EQ(notes[0].line, c.line) << c.name << ": " << notes[0].text;
    EXPECT_EQ(notes[0].column, c.column) << c.name << ": " << notes[0].text;
    EXPECT_NE(notes[0].text.find(c.phrase), std::string::npos) << c.name << ": " << notes[0].text;
  }
}

// Every code that a line can hold comes back from unpack and pack, but for the four whose
// character the font shows again at a code that is no control.
TEST(Unpack, every_code_in_a_line_comes_back_but_four) {
  // The s suffix is needed because the string begins with a NUL. These codes pack back as others:
  // 00h as 20h, for instance, and 18h as F8h.
  const std::string shared = "\x00\x18\x19\x1B"s;
  for (int b = 0; b < 256; b++) {
    // These three cannot stand inside a line: LF ends it, a CR is kept only as part of a line end,
    // and 1Ah ends the file.
    if (b == '\n' || b == '\r' || b == 0x1A) continue;
    std::string bytes = "AA\r\nx"s + char(b) + "y\r\n";
    std::vector<DatProblem> notes;
    // Checked both ways: the four codes must fail to come back and must be noted, and the others
    // must come back without a note.
    EXPECT_EQ(round_trips(bytes, notes), shared.find(char(b)) == std::string::npos) << "code " << b;
    EXPECT_EQ(notes.empty(), shared.find(char(b)) == std::string::npos) << "code " << b;
  }
}

TEST(Font_map, shows_each_code_as_its_glyph_s_character_and_packs_it_back) {
  EXPECT_EQ(cp866::to_utf8("A\x80\xDB\xF0\xFE\xFF"), "AА█Ё■\u00A0");
  EXPECT_EQ(text_code(U' '), 0x20);
  EXPECT_EQ(text_code(U'↑'), 0xF8);
  EXPECT_EQ(text_code(U'й'), 0xA9);
  // CP866 splits the small Cyrillic letters: а to п are at A0h to AFh, and р begins again at E0h.
  EXPECT_EQ(text_code(U'р'), 0xE0);
  // No code is returned in two cases: ◙ is in the font, but only at 0Ah, the line end, and é is
  // not in the font.
  EXPECT_FALSE(text_code(U'◙'));
  EXPECT_FALSE(text_code(U'é'));
}

TEST(Font_map, reads_only_well_formed_UTF8) {
  // The rejected ones are overlong forms (C0h AFh, E0h 80h AFh), a surrogate (EDh A0h 80h), a
  // value above U+10FFFF, a continuation byte without its start, and sequences that are cut short.
  const std::pair<std::string, bool> cases[] = {
      {"a", true},          {"Ж", true},          {"█", true},         {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},  {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\xC3", false},      {"\x80", false},      {"\xE2\x96", false},
  };
  for (const auto &[s, ok] : cases) {
    size_t i = 0;
    EXPECT_EQ(utf8::decode(s, i).has_value(), ok) << testing::PrintToString(s);
    // On success the index moves past the character's bytes; on failure it stays at 0, so the
    // caller can still name the byte at fault.
    EXPECT_EQ(i, ok ? s.size() : 0) << testing::PrintToString(s);
  }
}

}  // namespace
