// pack and unpack: the bytes a source packs into, the errors with their lines, and the round
// trip: unpack says exactly when packing its source would not give the file back.
#include "booksource.h"
#include "cp866.h"
#include "utf8.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

std::string REPEAT(const std::string &S, int N) {
  std::string R;
  while (N--) R += S;
  return R;
}

std::string PACKED(const std::string &SOURCE) {
  std::string DAT;
  std::vector<SOURCE_ERROR> ERRORS;
  EXPECT_TRUE(PACK_SOURCE(SOURCE, DAT, ERRORS)) << (ERRORS.empty() ? "" : ERRORS[0].TEXT);
  return DAT;
}

TEST(Pack, writes_headers_lines_and_codes) {
  const std::string SOURCE =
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
  EXPECT_EQ(PACKED(SOURCE),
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
  EXPECT_EQ(PACKED("\xEF\xBB\xBF%% 2 Kun\r\nline\r\n"), "BA Kun\r\nline\r\n");
}

TEST(Pack, shared_characters_take_the_code_that_is_no_control) {
  EXPECT_EQ(PACKED("%% 1\n ↑↓→←☺⌂\u00A0\n"), "AA\r\n \xF8\xF9\xF6\xF7\x01\x7F\xFF\r\n");
}

TEST(Pack, a_source_without_records_packs_to_an_empty_file) {
  EXPECT_EQ(PACKED("# only a comment\n"), "");
  EXPECT_EQ(PACKED(""), "");
}

TEST(Pack, reports_every_error_with_its_line_and_writes_nothing) {
  struct ERR {
    int LINE, COLUMN;
    const char *PHRASE;
  };
  struct CASE {
    const char *NAME;
    std::string SOURCE;
    std::vector<ERR> ERRORS;
  };
  const CASE CASES[] = {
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
      {"79 Cyrillic letters are 79 bytes", "%% 1\n" + REPEAT("Ж", 79) + "\n", {}},
      {"19 lines", "%% 1\n%% 7 Shi\n" + std::string(19, '\n') + "%% 8\n",
       {{2, 0, "hexagram 7 has more than 18 lines (the 19th is line 21)"}}},
      {"number out of range", "%% 65 x\n%% 100\n", {{1, 4, "hexagram number 65 is out of range: 0 to 64"}, {2, 4, "100"}}},
      {"a malformed header", "%%1\n%% \n%%  3\n%% x\n",
       {{1, 0, "a header is \"%% N\""}, {2, 0, "a header"}, {3, 0, "a header"}, {4, 0, "a header"}}},
      {"a duplicate", "%% 3 Zhun\na\n%% 3 again\nb\n", {{3, 0, "hexagram 3 again (first at line 1)"}}},
      {"a bad character in a label", "%% 3 Zhun—\n", {{1, 10, "U+2014"}}},
  };
  for (const CASE &C : CASES) {
    std::string DAT = "untouched";
    std::vector<SOURCE_ERROR> ERRORS;
    bool OK = PACK_SOURCE(C.SOURCE, DAT, ERRORS);
    EXPECT_EQ(OK, C.ERRORS.empty()) << C.NAME;
    if (!OK) {
      EXPECT_EQ(DAT, "untouched") << C.NAME;
    }
    ASSERT_EQ(ERRORS.size(), C.ERRORS.size()) << C.NAME << (ERRORS.empty() ? "" : ": " + ERRORS[0].TEXT);
    for (size_t I = 0; I < ERRORS.size(); I++) {
      EXPECT_EQ(ERRORS[I].LINE, C.ERRORS[I].LINE) << C.NAME << ": " << ERRORS[I].TEXT;
      EXPECT_EQ(ERRORS[I].COLUMN, C.ERRORS[I].COLUMN) << C.NAME << ": " << ERRORS[I].TEXT;
      EXPECT_NE(ERRORS[I].TEXT.find(C.ERRORS[I].PHRASE), std::string::npos) << C.NAME << ": " << ERRORS[I].TEXT;
    }
  }
}

TEST(Unpack, writes_the_source_with_escapes_and_the_font_s_characters) {
  std::vector<DAT_PROBLEM> NOTES;
  std::string SOURCE = UNPACK_DAT(
      "AE Qian\r\n%% x\r\n\\y\r\n#z\r\n\x01\xF8\xDB\xFF\xF0\r\n\r\n"
      "B@\r\n",
      NOTES);
  EXPECT_EQ(SOURCE, "%% 1 Qian\n\\%% x\n\\\\y\n#z\n☺↑█\u00A0Ё\n\n%% 2\n");
  EXPECT_TRUE(NOTES.empty()) << NOTES[0].TEXT;
}

// Packing what unpack wrote gives the file back exactly when unpack has no notes.
bool ROUND_TRIPS(const std::string &FILE, std::vector<DAT_PROBLEM> &NOTES) {
  std::string SOURCE = UNPACK_DAT(FILE, NOTES), BACK;
  std::vector<SOURCE_ERROR> ERRORS;
  return PACK_SOURCE(SOURCE, BACK, ERRORS) && BACK == FILE;
}

TEST(Unpack, round_trips_a_file_that_pack_could_have_written) {
  const std::string FILES[] = {
      "",
      "AA Qian, the Creative \xFE\r\nx\r\n",
      "A@\r\n",
      "@A a note\r\n\r\nAB\r\n%%\r\n\\\r\n",
      "AA\r\n" + std::string(79, '\xDB') + "\r\n",
      "\x80R\r\n" + REPEAT("\r\n", 18),
  };
  for (const std::string &F : FILES) {
    std::vector<DAT_PROBLEM> NOTES;
    EXPECT_TRUE(ROUND_TRIPS(F, NOTES)) << testing::PrintToString(F);
    EXPECT_TRUE(NOTES.empty()) << testing::PrintToString(F) << ": " << NOTES[0].TEXT;
  }
}

TEST(Unpack, notes_each_reason_why_a_file_would_not_come_back) {
  struct CASE {
    const char *NAME;
    std::string FILE;
    int LINE, COLUMN;
    const char *PHRASE;
  };
  const CASE CASES[] = {
      {"LF line ends", "AA\r\nx\nBA\r\ny\n", 2, 0, "2 lines end in LF without CR"},
      {"a CR inside a line", "AA\r\nx\ry\r\n", 2, 0, "1 CR does not end a line"},
      {"two CRs at a line end", "AA\r\r\nx\r\n", 1, 0, "1 CR does not end a line"},
      {"no line end at the end", "AA\r\nx", 2, 0, "the last line has no line end"},
      {"a DOS end mark", "AA\r\nx\r\n\x1A", 3, 1, "byte 1Ah ends the file: unpack leaves it out"},
      {"records after 1Ah", "AA\r\nx\r\n\x1A" "BA\r\ny\r\n", 3, 1, "the 7 bytes after it"},
      {"a NUL", "AA\r\nx\0y\r\n"s, 2, 2, "byte 00h would pack back as 20h"},
      {"a PC arrow", "AA\r\n\x18\r\n", 2, 1, "byte 18h would pack back as F8h"},
      {"a label that begins with a digit", "AA2 x\r\ny\r\n", 1, 3, "the label begins with a digit"},
      {"a duplicate", "AA\r\nx\r\nAA\r\ny\r\n", 3, 0, "hexagram 1 again (first at line 1)"},
      {"a line over 79 bytes", "AA\r\n" + std::string(80, 'x') + "\r\n", 2, 0, "80 bytes: pack takes 79 at most"},
      {"a record cut short", "AC\r\nx\r\n", 1, 0, "the file ends after 1 of the record's 3 lines"},
      {"a header out of range", "AA\r\nx\r\nBS\r\ny\r\n", 3, 0, "a header out of range"},
      {"a header cut by the end", "AA\r\nx\r\nB", 3, 0, "the file ends inside a header line"},
  };
  for (const CASE &C : CASES) {
    std::vector<DAT_PROBLEM> NOTES;
    EXPECT_FALSE(ROUND_TRIPS(C.FILE, NOTES)) << C.NAME;
    ASSERT_FALSE(NOTES.empty()) << C.NAME;
    EXPECT_EQ(NOTES[0].LINE, C.LINE) << C.NAME << ": " << NOTES[0].TEXT;
    EXPECT_EQ(NOTES[0].COLUMN, C.COLUMN) << C.NAME << ": " << NOTES[0].TEXT;
    EXPECT_NE(NOTES[0].TEXT.find(C.PHRASE), std::string::npos) << C.NAME << ": " << NOTES[0].TEXT;
  }
}

// Every code that a line can hold comes back from unpack and pack, but for the four whose
// character the font shows again at a code that is no control.
TEST(Unpack, every_code_in_a_line_comes_back_but_four) {
  const std::string SHARED = "\x00\x18\x19\x1B"s;
  for (int B = 0; B < 256; B++) {
    if (B == '\n' || B == '\r' || B == 0x1A) continue;
    std::string FILE = "AA\r\nx"s + char(B) + "y\r\n";
    std::vector<DAT_PROBLEM> NOTES;
    EXPECT_EQ(ROUND_TRIPS(FILE, NOTES), SHARED.find(char(B)) == std::string::npos) << "code " << B;
    EXPECT_EQ(NOTES.empty(), SHARED.find(char(B)) == std::string::npos) << "code " << B;
  }
}

TEST(Font_map, shows_each_code_as_its_glyph_s_character_and_packs_it_back) {
  EXPECT_EQ(cp866::to_utf8("A\x80\xDB\xF0\xFE\xFF"), "AА█Ё■\u00A0");
  EXPECT_EQ(TEXT_CODE(U' '), 0x20);
  EXPECT_EQ(TEXT_CODE(U'↑'), 0xF8);
  EXPECT_EQ(TEXT_CODE(U'й'), 0xA9);
  EXPECT_EQ(TEXT_CODE(U'р'), 0xE0);
  EXPECT_FALSE(TEXT_CODE(U'◙'));
  EXPECT_FALSE(TEXT_CODE(U'é'));
}

TEST(Font_map, reads_only_well_formed_UTF8) {
  const std::pair<std::string, bool> CASES[] = {
      {"a", true},          {"Ж", true},          {"█", true},         {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},  {"\xE0\x80\xAF", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
      {"\xC3", false},      {"\x80", false},      {"\xE2\x96", false},
  };
  for (const auto &[S, OK] : CASES) {
    size_t I = 0;
    EXPECT_EQ(utf8::decode(S, I).has_value(), OK) << testing::PrintToString(S);
    EXPECT_EQ(I, OK ? S.size() : 0) << testing::PrintToString(S);
  }
}

}  // namespace
