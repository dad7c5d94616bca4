// SPDX-License-Identifier: MIT
// The line file: what a source's line records pack into, beside a data file that stays as it
// was; the errors; unpack's round trip; check; and the reader against the program's LFILE.
#include "HEXORA.h"
#include "booksource.h"
#include "linefile.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

namespace {

// Packs sources that hold line records, unpacks and checks the resulting line files, and compares
// the tool's reader with the program's LFILE. words_source and words_packed are the same four
// records as source and as bytes, and several tests put them before their own input. program_lines
// and tool_lines reduce the two readers' results to lists of the same shape, so that the last
// comparison is a plain equality.
const std::string words_source =
    "%% 0.1\nMoving lines:\n"
    "%% 0.2\nNo line moves:\nit stands.\n"
    "%% 0.3\nBecomes:\n"
    "%% 0.4\nNo text.\n";

// A header here is three bytes, each 40h plus a value: hexagram, place, number of lines. Record
// 0.2 with its two lines becomes "@BB", and 1.7 with two lines would be "AGB".
const std::string words_packed =
    "@AA\r\nMoving lines:\r\n"
    "@BB\r\nNo line moves:\r\nit stands.\r\n"
    "@CA\r\nBecomes:\r\n"
    "@DA\r\nNo text.\r\n";

// Every record of a whole book, each hexagram's texts after its record of the data file.
std::string whole_source() {
  // The comment is a single line at the very start, because the round trip test drops the source
  // up to its first LF before it compares.
  std::string s = "# a book\n" + words_source;
  for (int n = 1; n <= 64; n++) {
    s += "%% " + std::to_string(n) + " Name\n" + std::to_string(n) + ". Name\n";
    // Only hexagrams 1 and 2 have a place 7. With the four word records this makes 4 + 2 * 7 + 62
    // * 6 = 390 records, the count that check's messages name.
    for (int p = 1; p <= (n <= 2 ? 7 : 6); p++) {
      s += "%% " + std::to_string(n) + "." + std::to_string(p) + "\nPlace " + std::to_string(p) + ": words\n";
      // Odd places get two rows and even places one, so both line counts that a place may have are
      // packed.
      if (p % 2) s += "and a second row.\n";
    }
  }
  return s;
}

TEST(Lines, pack_into_their_own_file_and_leave_the_data_file_as_it_was) {
  // The last line is escaped: it looks like a header of record 2.1 but is text of hexagram 2, so
  // it must land in the data file without its backslash and leave no trace in the line file.
  const std::string source = "%% 1 Qian\n1. Qian\n%% 1.1\nNine at the beginning: ▄ hidden.\n"
                             "%% 1.7\nAll nines.\nA second row.\n%% 2 Kun\n2. Kun\n\\%% 2.1 a text line\n";
  std::string dat, lin;
  std::vector<SourceError> errors;
  ASSERT_TRUE(pack_book(words_source + source, dat, lin, errors)) << errors[0].text;
  EXPECT_EQ(dat, "AA Qian\r\n1. Qian\r\nBB Kun\r\n2. Kun\r\n%% 2.1 a text line\r\n");
  EXPECT_EQ(lin, words_packed + "AAA\r\nNine at the beginning: \xDC hidden.\r\nAGB\r\nAll nines.\r\nA second row.\r\n");
  std::string without;
  // pack_source accepts the line records too and gives only the data file. Equal bytes show that
  // neither they nor the word records change it.
  ASSERT_TRUE(pack_source(source, without, errors));
  EXPECT_EQ(without, dat);
}

TEST(Lines, errors_of_line_records) {
  // The error expected first. Later ones are not compared, so a case may cause more than one.
  struct Case {
    std::string source;
    int line, column;
    std::string text;
  } cases[] = {
      {"%% 3.7\nx\n", 1, 4, "line record \"3.7\" is none of"},
      {"%% 0.5\nx\n", 1, 4, "line record \"0.5\" is none of"},
      {"%% 1.0\nx\n", 1, 4, "line record \"1.0\" is none of"},
      {"%% 65.1\nx\n", 1, 4, "line record \"65.1\" is none of"},
      {"%% 1.1\nx\n%% 1.1\ny\n", 3, 0, "line record 1.1 again (first at line 1)"},
      {"%% 1.2\na\nb\nc\n", 4, 0, "line record 1.2 has more than 2 lines"},
      {"%% 0.1\na\nb\n", 3, 0, "line record 0.1 has more than 1 line"},
      {"%% 1.3\n%% 1 Qian\nx\n", 1, 0, "line record 1.3 has no text line"},
      {"%% 1.4\n" + std::string(67, 'x') + "\n", 2, 0, "67 characters: a line record's line holds 66"},
      {"%% 1.5 Nine\nx\n", 1, 4, "hexagram number \"1.5\" is not one of 0 to 64"},
      {"%% 1.1\nx\n", 1, 0, "no record: a book holds at least one %% header"},
  };
  for (const Case &c : cases) {
    std::string source = c.source;
    // The valid record goes after the case's own text, so the line numbers expected above stay as
    // they are. Without it, a source of line records alone would also fail for having no record.
    if (c.text.find("no record") != 0) source += "%% 1 Qian\nq\n";  // else the book has no record
    std::string dat, lin;
    std::vector<SourceError> errors;
    EXPECT_FALSE(pack_book(source, dat, lin, errors)) << c.source;
    ASSERT_FALSE(errors.empty()) << c.source;
    EXPECT_EQ(errors[0].line, c.line) << c.source;
    EXPECT_EQ(errors[0].column, c.column) << c.source;
    // Position 0 means that the message must begin with the text, not merely contain it.
    EXPECT_EQ(errors[0].text.find(c.text), 0u) << errors[0].text;
  }
}

TEST(Lines, unpack_gives_back_the_source_and_pack_the_bytes) {
  std::string source = whole_source();
  std::string dat, lin;
  std::vector<SourceError> errors;
  ASSERT_TRUE(pack_book(source, dat, lin, errors));
  std::vector<DatProblem> notes, lin_notes;
  std::string back = unpack_book(dat, &lin, notes, lin_notes);
  // The source has to match in order too: whole_source puts the word records first and each
  // hexagram's places right after its own record, and unpack must restore that from two separate
  // files.
  EXPECT_EQ(back, source.substr(source.find('\n') + 1)) << "the comment aside";
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(lin_notes.empty()) << lin_notes[0].text;
  EXPECT_TRUE(check_lin(read_lin(lin)).empty());
  EXPECT_EQ(read_lin(lin).records.size(), size_t(lin_book_records));
}

TEST(Lines, unpack_keeps_the_line_file_s_order_and_notes_what_would_not_come_back) {
  // Without line records the source would end after "two". The records of the line file follow in
  // their own order, 2.1 before 1.1, and even 3.7 is written out, with a note.
  std::string dat = "AA\r\none\r\nBA\r\ntwo\r\n";
  // 2's text before 1's, a record of no place, and a line that ends in LF alone.
  std::string lin = "BAA\r\nb\r\nAAA\r\na\r\nCGA\r\nseven\r\nABA\nlf\r\n";
  std::vector<DatProblem> notes, lin_notes;
  std::string source = unpack_book(dat, &lin, notes, lin_notes);
  EXPECT_EQ(source, "%% 1\none\n%% 2\ntwo\n%% 2.1\nb\n%% 1.1\na\n%% 3.7\nseven\n%% 1.2\nlf\n");
  ASSERT_EQ(lin_notes.size(), 2u);
  EXPECT_EQ(lin_notes[0].line, 5);
  EXPECT_NE(lin_notes[0].text.find("record 3.7: pack takes no such record"), std::string::npos);
  EXPECT_EQ(lin_notes[1].line, 7);
  EXPECT_NE(lin_notes[1].text.find("LF without CR"), std::string::npos);
}

TEST(Lines, check_reports_what_the_screen_would_get_wrong) {
  std::string dat, lin;
  std::vector<SourceError> errors;
  ASSERT_TRUE(pack_book(whole_source(), dat, lin, errors));
  struct Case {
    std::string lin;
    int line;
    std::string text;
  } cases[] = {
      {"AAA\r\nx\r\n" + lin, 1, ""},  // a record before the whole book's: its copy is the duplicate
      {lin + "AAA\r\nx\r\n", 0, "record 1.1 again (first at line"},
      {lin + "CGA\r\nx\r\n", 0, "record 3.7: no screen shows it"},
      {lin + "AB@\r\n", 0, "record 1.2 holds no text line"},
      {lin + "AHA\r\nx\r\n", 0, "a header out of range"},
      {lin + "AA", 0, "the file ends inside a header line"},
      {"AAA\r\n" + std::string(67, 'y') + "\r\n", 2, "67 bytes: the screen of the moving lines holds 66"},
      {"AAA\r\na\x07" "b\r\n", 2, "control byte 07h"},
      {"@AB\r\na\r\nb\r\n", 1, "record 0.1 has 2 lines: the screen shows only its first"},
      {words_packed + "AAA\r\nx\r\n", 0, "385 of the book's 390 records missing: 1.2, 1.3"},
      {"@AA\r\nx\r\n", 0, "3 of the book's 390 records missing: 0.2, 0.3, 0.4"},
  };
  // The missing count depends on what the file holds. Four word records and 1.1 leave 390 - 5 =
  // 385 missing, but a file with 0.1 alone is told of 0.2, 0.3 and 0.4 only, not of the hexagrams'
  // places.
  for (const Case &c : cases) {
    std::vector<DatProblem> p = check_lin(read_lin(c.lin));
    if (c.text.empty()) {
      ASSERT_EQ(p.size(), 1u);
      EXPECT_NE(p[0].text.find("again"), std::string::npos) << p[0].text;
      continue;
    }
    // One file may have several problems, so any of them may match, by the beginning of its text
    // and by its line.
    bool found = false;
    for (const DatProblem &q : p)
      if (q.text.find(c.text) == 0 && (c.line == 0 || q.line == c.line)) found = true;
    EXPECT_TRUE(found) << c.text << ": " << (p.empty() ? "no problem" : p[0].text);
  }
}

// What LFILE leaves for hexagram NUM, by place: each found record's rows, as lin_find gives them.
std::vector<std::vector<std::string>> program_lines(const std::string &lin, int num) {
  TempDir d;
  d.write("hexora.lin", lin);
  // A static can be used inside the lambda without a capture. It must be set before run_script
  // calls LFILE.
  static int16_t wanted;
  wanted = int16_t(num);
  run_script(Script{}, [] { LFILE(wanted); });
  std::vector<std::vector<std::string>> out;
  // The result has twelve lists: places 0 to 7 first, then words 1 to 4. tool_lines must fill them
  // in the same order, since they are compared by index.
  for (int p = 0; p <= 7; p++) {
    out.emplace_back();
    // The row is read as a C string, so it ends at its first NUL.
    for (int i = 0; i < LN[p]; i++) out.back().push_back(reinterpret_cast<const char *>(LTEXT[p][i]));
  }
  for (int w = 1; w <= 4; w++) {
    out.emplace_back();
    for (int i = 0; i < WN[w]; i++) out.back().push_back(reinterpret_cast<const char *>(WORDS[w][i]));
  }
  return out;
}

std::vector<std::vector<std::string>> tool_lines(const std::string &lin, int num) {
  LinFile f = read_lin(lin);
  std::vector<std::vector<std::string>> out;
  for (int p = 0; p <= 7; p++) {
    const LinRecord *r = lin_find(f, num, p);
    // A record that is not found and one without lines both give an empty list, so the comparison
    // does not tell them apart.
    out.push_back(r ? r->lines : std::vector<std::string>{});
  }
  for (int w = 1; w <= 4; w++) {
    const LinRecord *r = lin_find(f, 0, w);
    out.push_back(r ? r->lines : std::vector<std::string>{});
  }
  return out;
}

// The 386 records of the hexagrams are absent here, and that is no problem as long as the four
// word records are complete.
TEST(Lines, a_book_of_the_words_alone_has_no_problem) { EXPECT_TRUE(check_lin(read_lin(words_packed)).empty()); }

TEST(Lines, the_reader_agrees_with_the_program_s_look_up) {
  const std::string files[] = {
      words_packed + "DAA\r\nfour one\r\nDBB\r\nrow\r\nrow two\r\n",
      "DAA\nfour\nDAA\nsecond copy\n@AA\nw\n",           // LF alone; the first copy is the one
      "DAA\r\nfo\rur\r\nDB@\r\nDBA\r\nafter an empty one\r\n",  // a CR inside; a record of no lines
      "DAA\r\nfour\r\n\x1A" "DBA\r\nhidden\r\n",       // 1Ah ends the file
      "DAA\r\nfour\r\nDIA\r\nx\r\nDBA\r\nafter damage\r\n",  // a place of 9 stops the reading
      "DAA extra bytes\r\nfour\r\nDBB\r\ncut short",    // a tail, and a record cut by the end
      "DA",                                             // a cut header
      "",
  };
  // Hexagram 4 is asked for because these files hold its records: its number byte is 44h, "D".
  for (const std::string &f : files) EXPECT_EQ(program_lines(f, 4), tool_lines(f, 4)) << f;
}

// The new extension follows the case of the old one, a name without an extension gets one, and "-"
// gives an empty name.
TEST(Lines, the_line_file_is_named_beside_the_data_file) {
  EXPECT_EQ(lin_name("hexora.dat"), "hexora.lin");
  EXPECT_EQ(lin_name("/a/b/HEXORA.DAT"), "/a/b/HEXORA.LIN");
  EXPECT_EQ(lin_name("book"), "book.lin");
  EXPECT_EQ(lin_name("-"), "");
}

}  // namespace
