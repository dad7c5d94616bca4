// SPDX-License-Identifier: MIT
// The whole reading: each line's value from its poll count, the relating hexagram, and the
// screens of the moving lines and of the relating hexagram, on the scripted PC.
#include "HEXORA.h"
#include "options.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The values of the counts 0 to 15, and some where the higher bits must not matter.
TEST(Line_values, by_coins_and_by_yarrow_from_the_same_counts) {
  struct Case {
    uint32_t count;
    int coins, yarrow;
  } cases[] = {
      {0, 7, 9},  {1, 8, 6},  {2, 7, 9},   {3, 8, 8},   {4, 7, 9},   {5, 8, 8},
      {6, 9, 7},  {7, 6, 8},  {8, 7, 7},   {9, 8, 8},   {10, 7, 7},  {11, 8, 8},
      {12, 7, 7}, {13, 8, 8}, {14, 9, 7},  {15, 6, 8},  {16, 7, 9},  {17, 8, 6},
      {0xFFFFFFFEu, 9, 7},    {0xFFFFFFFFu, 6, 8},      {0x80000006u, 9, 7},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(LINE(c.count, 1), c.coins) << "coins, count " << c.count;
    EXPECT_EQ(LINE(c.count, 2), c.yarrow) << "yarrow, count " << c.count;
  }
}

// Over the sixteen values of bits 0 to 3 the four values come as the methods' odds say:
// coins 1/8, 3/8, 3/8, 1/8 of 6, 7, 8, 9; yarrow 1/16, 5/16, 7/16, 3/16.
TEST(Line_values, the_odds_of_each_method_over_the_low_bits) {
  std::map<int, int> coins, yarrow;
  for (uint32_t c = 0; c < 16; c++) {
    coins[LINE(c, 1)]++;
    yarrow[LINE(c, 2)]++;
    EXPECT_EQ(LINE(c, 1) % 2, c % 2 ? 0 : 1) << "the parity alone makes yin or yang";
    EXPECT_EQ(LINE(c, 2) % 2, c % 2 ? 0 : 1);
  }
  // The maps are compared whole, so a value outside 6 to 9 would add a key and fail even if the
  // four expected tallies were right.
  EXPECT_EQ(coins, (std::map<int, int>{{6, 2}, {7, 6}, {8, 6}, {9, 2}}));
  EXPECT_EQ(yarrow, (std::map<int, int>{{6, 1}, {7, 5}, {8, 7}, {9, 3}}));
}

TEST(Relating_hexagram, is_the_cast_one_with_its_moving_lines_flipped) {
  struct Case {
    uint16_t code, moves;
    int number;
  } cases[] = {
      {0, 0, 1},       // none moving: the hexagram itself
      {14, 0, 41},
      {0, 32, 44},     // the bottom line of 1
      {0, 1, 43},      // its top line
      {14, 8, 26},     // 41's third line: Lake below turns into Heaven
      {0, 63, 2},      // all six of 1
      {63, 63, 1},     // all six of 2
      {14, 63, 31},    // all six of 41: Lake above Mountain
  };
  for (const Case &c : cases) EXPECT_EQ(RELATE(c.code, c.moves), c.number) << c.code << " " << c.moves;
}

// When an option is repeated the last one wins, and --book wins over the environment. The method
// is taken only after "=", so a separate "yarrow" is a stray argument, while --book also takes the
// next argument, whatever it looks like. An empty --book= is an error even with HEXORA_BOOK set.
// Parsing goes on after --help, so a later unknown option still turns the result into an error,
// and control bytes are shown escaped in the message.
TEST(Options, the_table_of_the_command_line) {
  using O = options::Options;
  struct Case {
    std::vector<const char *> args;
    const char *env_book;  // HEXORA_BOOK
    O::Action action;
    int moving;
    std::string book, error;
  } cases[] = {
      {{}, nullptr, O::run, 0, "", ""},
      {{"--moving"}, nullptr, O::run, 1, "", ""},
      {{"--moving=coins"}, nullptr, O::run, 1, "", ""},
      {{"--moving=yarrow"}, nullptr, O::run, 2, "", ""},
      {{"--moving=yarrow", "--moving"}, nullptr, O::run, 1, "", ""},
      {{"--book", "ru"}, nullptr, O::run, 0, "ru", ""},
      {{"--book=my.dat", "--moving=yarrow"}, nullptr, O::run, 2, "my.dat", ""},
      {{"--book=en", "--book", "ru"}, nullptr, O::run, 0, "ru", ""},
      {{}, "ru", O::run, 0, "ru", ""},
      {{"--book", "en"}, "ru", O::run, 0, "en", ""},
      {{"--book", "--help"}, nullptr, O::run, 0, "--help", ""},  // the book's name, as given
      {{"-h"}, nullptr, O::help, 0, "", ""},
      {{"--moving", "--help", "--version"}, nullptr, O::help, 1, "", ""},
      {{"--version"}, nullptr, O::version, 0, "", ""},
      {{"--moving=sticks"}, nullptr, O::usage_error, 0, "", "--moving takes coins or yarrow, not 'sticks'"},
      {{"--moving="}, nullptr, O::usage_error, 0, "", "--moving takes coins or yarrow, not ''"},
      {{"--moving", "yarrow"}, nullptr, O::usage_error, 0, "", "unexpected argument 'yarrow'"},
      {{"-m"}, nullptr, O::usage_error, 0, "", "unknown option '-m'"},
      {{"--Help"}, nullptr, O::usage_error, 0, "", "unknown option '--Help'"},
      {{"--"}, nullptr, O::usage_error, 0, "", "unknown option '--'"},
      {{"--help", "--nonsense"}, nullptr, O::usage_error, 0, "", "unknown option '--nonsense'"},
      {{"--x\033[2J"}, nullptr, O::usage_error, 0, "", "unknown option '--x\\033[2J'"},
      {{"--book"}, nullptr, O::usage_error, 0, "", "--book needs a book: en, ru or a data file"},
      {{"--book="}, "ru", O::usage_error, 0, "", "--book needs a book: en, ru or a data file"},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv{const_cast<char *>("hexora")};
    for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
    // The null pointer ends the array as it does for main, and the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    O o = options::parse(int(argv.size() - 1), argv.data(), c.env_book);
    EXPECT_EQ(o.action, c.action) << name;
    EXPECT_EQ(o.error, c.error) << name;
    // After an error only the action and the message are compared; the table's moving and book are
    // mere fillers in those rows.
    if (o.action == O::usage_error) continue;
    EXPECT_EQ(o.moving, c.moving) << name;
    EXPECT_EQ(o.book, c.book) << name;
  }
}

// Only what follows the last slash is kept. A null or empty argv[0] gives "hexora", so a message
// always has a name to start with.
TEST(Options, the_program_s_name_in_its_messages) {
  EXPECT_EQ(options::program_name("/usr/games/hexora-window"), "hexora-window");
  EXPECT_EQ(options::program_name("hexora"), "hexora");
  EXPECT_EQ(options::program_name(""), "hexora");
  EXPECT_EQ(options::program_name(nullptr), "hexora");
  // rfind with position 0 can match only at the start, so this tests the prefix without fixing the
  // rest of the text.
  EXPECT_EQ(options::usage("hexora-window").rfind("Usage: hexora-window [", 0), 0u);
}

// Builds one record as the look-up reads it, with CR LF line ends. For 44 with three lines the
// header is 6Ch 43h. The number must stay within 0 to 64 and the lines within 18, or the header
// counts as damaged.
std::string dat_record(int n, const std::vector<std::string> &lines) {
  std::string s{char(0x40 + n), char(0x40 + lines.size())};
  s += "\r\n";
  for (const std::string &l : lines) s += l + "\r\n";
  return s;
}

// A line record has a place byte between the number and the count. Places 1 to 6 are the lines
// from the bottom up, and 7 is the text for all six moving.
std::string lin_record(int n, int place, const std::vector<std::string> &lines) {
  std::string s{char(0x40 + n), char(0x40 + place), char(0x40 + lines.size())};
  s += "\r\n";
  for (const std::string &l : lines) s += l + "\r\n";
  return s;
}

// Only 1, 2 and 44 are present, so a reading that leads elsewhere meets the missing-record
// message.
const std::string book = dat_record(1, {"1. Qian - Heaven", "the first record"}) +
                         dat_record(2, {"2. Kun - Earth"}) +
                         dat_record(44, {"44. Gou - Meeting", "its second row", "its third row"});

const std::string words = lin_record(0, 1, {"Moving lines:"}) +
                          lin_record(0, 2, {"No line moves:", "the hexagram stands."}) +
                          lin_record(0, 3, {"Becomes:"}) + lin_record(0, 4, {"(no text for this line)"});

std::string lines_of(int n) {
  std::string s;
  // Place 7 is written along with the rest, so a test can also show that it stays off the screen
  // when fewer than six lines move.
  for (int p = 1; p <= 7; p++)
    s += lin_record(n, p, {std::to_string(n) + "." + std::to_string(p) + " first row",
                           std::to_string(n) + "." + std::to_string(p) + " second row"});
  return s;
}

struct Reading {
  Outcome r;
  std::vector<Screen> screens;  // each screen as it waits for its closing key, the last at the exit
};

// A whole reading on the given counts, one key for each screen.
Reading read(int method, std::vector<uint32_t> counts, const std::string &dat, const std::string *lin) {
  TempDir d;
  d.write("hexora.dat", dat);
  if (lin) d.write("hexora.lin", *lin);
  roll_counts = counts;
  Script sc;
  sc.moving = method;
  // A reading has at most three screens. The fourth key is a spare: a screen too many then shows
  // up in the number of screens, not as a run that has used up its keys.
  sc.keys = {{Key::on_keyread}, {Key::on_keyread}, {Key::on_keyread}, {Key::on_keyread}};
  Reading rd{run_script(sc), {}};
  rd.screens = rd.r.keyreads;
  return rd;
}

std::string at(const Screen &v, int row, int col = 1, int len = 0) {
  // With len 0 the text runs from col to column 80, hence 81 - col. On a blank stretch
  // find_last_not_of returns npos, and adding 1 wraps to 0, which gives an empty string.
  std::string s = rowtext(v, row, col, len ? len : 81 - col);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Both patterns are 8 columns wide and start at column 3, so columns 1 to 10 of a row hold the
// whole line and column 12 its mark.
const std::string yang = "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC", yin = "\xDC\xDC\xDC  \xDC\xDC\xDC";
const std::string title = "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE";

// Rows 1 to 18 of a screen, trimmed.
std::vector<std::string> text_rows(const Screen &v) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 18; r++) rows.push_back(at(v, r));
  return rows;
}

// Line p is drawn on row 9 - p, so the moving bottom line has its mark on row 8. The texts are not
// placed beside their lines: they are packed from row 3 down, starting at column 14. The drawing
// is the cast hexagram, which is why its bottom line is still whole here.
TEST(Moving_screens, one_moving_line_then_the_relating_record) {
  std::string lin = words + lines_of(1);
  // 6: an old yang line at the bottom; the rest young yang: 1 becomes 44.
  Reading rd = read(1, {6, 0, 2, 4, 8, 16}, book, &lin);
  ASSERT_EQ(rd.r.status, 0);
  ASSERT_EQ(rd.screens.size(), 3u) << "the first screen, the moving lines, the relating hexagram";
  const Screen &first = rd.screens[0], &moving = rd.screens[1], &relating = rd.screens[2];
  EXPECT_EQ(at(first, 1), "1. Qian - Heaven");
  EXPECT_EQ(at(first, 2), "the first record");
  EXPECT_EQ(at(first, 21), "") << "the title scrolls in on the last screen only";
  EXPECT_EQ(at(first, 24, 3, 6), "HEXORA");

  EXPECT_EQ(at(moving, 1), "Moving lines:");
  for (int row = 3; row <= 8; row++) EXPECT_EQ(at(moving, row, 1, 10), "  " + yang) << row;
  EXPECT_EQ(cell(moving, 8, 12), 0x09) << "the bottom line marked old yang";
  for (int row = 3; row <= 7; row++) EXPECT_EQ(cell(moving, row, 12), ' ') << row;
  EXPECT_EQ(at(moving, 3, 14), "1.1 first row");
  EXPECT_EQ(at(moving, 4, 14), "1.1 second row");
  EXPECT_EQ(at(moving, 5, 14), "") << "no other text";
  EXPECT_EQ(at(moving, 18), "Becomes: 44. Gou - Meeting");
  EXPECT_EQ(at(moving, 21), "");

  std::vector<std::string> rows = text_rows(relating);
  EXPECT_EQ(rows[0], "44. Gou - Meeting");
  EXPECT_EQ(rows[2], "its third row");
  // Record 44 has three lines, so rows 4 to 18 must have lost the drawing and the texts of the
  // screen before.
  for (int r = 3; r < 18; r++) EXPECT_EQ(rows[r], "") << "row " << r + 1 << " cleared";
  EXPECT_EQ(at(relating, 24, 3, 6), "HEXORA") << "the banner stays";
  EXPECT_EQ(rd.r.pauses.size(), 32u) << "one marquee, on the last screen";
  EXPECT_EQ(at(rd.r.last, 21, 33, 17), title);
  // The three screens share one stay in mode 6, with a single return to mode 3 at the end.
  EXPECT_EQ(rd.r.modesets, (std::vector<uint8_t>{6, 3}));
}

// A coin count of 6 gives 9 on each line, hexagram 1 turning into 2; a yarrow count of 1 gives 6
// on each line, 2 turning into 1. These are the readings that show the text of place 7.
TEST(Moving_screens, all_six_lines_of_1_and_of_2_show_the_seventh_text) {
  std::string lin = words + lines_of(1) + lines_of(2);
  struct Case {
    int method;
    uint32_t count;  // every line's count
    int number, relating;
    uint8_t mark;
    const std::string &line;
  } cases[] = {{1, 6, 1, 2, 0x09, yang}, {2, 1, 2, 1, 'x', yin}};
  for (const Case &c : cases) {
    Reading rd = read(c.method, std::vector<uint32_t>(6, c.count), book, &lin);
    ASSERT_EQ(rd.screens.size(), 3u);
    const Screen &v = rd.screens[1];
    std::string n = std::to_string(c.number);
    for (int p = 1; p <= 7; p++) {
      // Two rows for each text put place p on rows 1 + 2p and 2 + 2p, so the seventh takes 15 and
      // 16. Row 17 stays free above the relating hexagram on row 18.
      EXPECT_EQ(at(v, 1 + 2 * p, 14), n + "." + std::to_string(p) + " first row") << p;
      EXPECT_EQ(at(v, 2 + 2 * p, 14), n + "." + std::to_string(p) + " second row") << p;
    }
    for (int row = 3; row <= 8; row++) {
      EXPECT_EQ(at(v, row, 1, 10), "  " + c.line);
      EXPECT_EQ(cell(v, row, 12), c.mark);
    }
    EXPECT_EQ(at(v, 17), "");
    EXPECT_EQ(at(v, 18).substr(0, 11), "Becomes: " + std::to_string(c.relating) + ".");
    EXPECT_EQ(at(rd.screens[2], 1).substr(0, 2), std::to_string(c.relating) + ".");
  }
}

TEST(Moving_screens, lines_from_the_bottom_up_and_a_line_the_book_lacks) {
  // Hexagram 44 (yin at the bottom) with its first and fourth lines moving: no texts of 44 in
  // the file, so each says the book's words for it.
  std::string lin = words + lines_of(1);
  Reading rd = read(1, {7, 0, 0, 6, 0, 0}, book, &lin);
  ASSERT_EQ(rd.screens.size(), 3u);
  const Screen &v = rd.screens[1];
  EXPECT_EQ(at(v, 8, 1, 10), "  " + yin);
  EXPECT_EQ(cell(v, 8, 12), 'x');
  EXPECT_EQ(cell(v, 5, 12), 0x09);
  EXPECT_EQ(at(v, 3, 14), "(no text for this line)");
  EXPECT_EQ(at(v, 4, 14), "(no text for this line)");
  EXPECT_EQ(at(v, 5, 14), "");
  // 44 with lines 1 and 4 flipped: Heaven above Heaven with its fourth line broken, 9.
  EXPECT_EQ(at(v, 18), "Becomes: 9. No interpretation found") << "the fixture has no record of 9";
}

// The first row of a relating record serves as its name. With a count of 0 there is none, and the
// row must not repeat a name left in TEXT by the earlier look-up of 1.
TEST(Moving_screens, a_relating_record_without_lines_is_named_by_its_number) {
  std::string lin = words + lines_of(1);
  Reading rd = read(1, {6, 0, 2, 4, 8, 16}, dat_record(1, {"1. Qian - Heaven"}) + dat_record(44, {}), &lin);
  ASSERT_EQ(rd.screens.size(), 3u);
  EXPECT_EQ(at(rd.screens[1], 18), "Becomes: 44.");
  for (int r = 1; r <= 18; r++) EXPECT_EQ(at(rd.screens[2], r), "") << "row " << r << " of an empty record";
}

TEST(Moving_screens, no_moving_line_ends_the_reading_on_the_book_s_words) {
  std::string lin = words + lines_of(1);
  // These counts all give 7 by coins, so the moves are 0. There is nothing to relate to: row 18
  // stays blank, a third screen does not follow, and the marquee runs on this one.
  Reading rd = read(1, {0, 2, 4, 8, 10, 12}, book, &lin);
  ASSERT_EQ(rd.r.status, 0);
  ASSERT_EQ(rd.screens.size(), 2u);
  const Screen &v = rd.screens[1];
  EXPECT_EQ(at(v, 1), "Moving lines:");
  EXPECT_EQ(at(v, 3, 14), "No line moves:");
  EXPECT_EQ(at(v, 4, 14), "the hexagram stands.");
  for (int row = 3; row <= 8; row++) EXPECT_EQ(at(v, row, 1, 12), "  " + yang) << "no mark";
  EXPECT_EQ(at(v, 18), "");
  EXPECT_EQ(at(rd.r.last, 21, 33, 17), title);
  EXPECT_EQ(at(rd.r.last, 3, 14), "No line moves:") << "the last screen";
}

// The heading and the words before the relating hexagram live in the line file. Without it row 1
// stays blank and the byte 1Ah takes the place of "Becomes:", while the relating hexagram is still
// worked out and shown from the data file.
TEST(Moving_screens, a_book_without_a_line_file_says_so) {
  Reading rd = read(2, {1, 6, 6, 6, 6, 6}, book, nullptr);  // yarrow: an old yin line, 44 to 1
  ASSERT_EQ(rd.r.status, 0);
  ASSERT_EQ(rd.screens.size(), 3u);
  const Screen &v = rd.screens[1];
  EXPECT_EQ(at(v, 1), "");
  EXPECT_EQ(at(v, 3, 14), "No line texts found");
  EXPECT_EQ(at(v, 4, 14), "");
  EXPECT_EQ(at(v, 18), "\x1A 1. Qian - Heaven");
  EXPECT_EQ(at(rd.screens[2], 1), "1. Qian - Heaven");
}

TEST(Moving_screens, a_damaged_line_file_is_read_up_to_its_damage) {
  // A place byte of 8 ends the reading: the texts after it are never shown.
  std::string lin = words + lin_record(1, 1, {"read"}) + std::string("AHA\r\nx\r\n") + lin_record(1, 2, {"never"});
  Reading rd = read(1, {6, 6, 0, 0, 0, 0}, book, &lin);
  ASSERT_EQ(rd.screens.size(), 3u);
  EXPECT_EQ(at(rd.screens[1], 3, 14), "read");
  EXPECT_EQ(at(rd.screens[1], 4, 14), "(no text for this line)");
}

TEST(Moving_screens, the_fallback_adds_the_moving_lines_and_where_they_lead) {
  struct Case {
    int method;
    std::vector<uint32_t> counts;
    const char *out;
  } cases[] = {
      {0, {6, 0, 0, 0, 0, 0}, "Remember, please, result : 1\n"},
      {1, {6, 0, 0, 0, 0, 0}, "Remember, please, result : 1\nMoving lines : 1, relating result : 44\n"},
      {1, {0, 7, 0, 6, 0, 0}, "Remember, please, result : 13\nMoving lines : 2 4, relating result : 9\n"},
      {2, {6, 1, 6, 6, 6, 6}, "Remember, please, result : 13\nMoving lines : 2, relating result : 1\n"},
      {1, {0, 0, 0, 0, 0, 0}, "Remember, please, result : 1\nMoving lines : none\n"},
  };
  for (const Case &c : cases) {
    roll_counts = c.counts;
    Script s;
    s.monochrome = true;
    s.start_mode = 7;
    s.moving = c.method;
    Outcome r = run_script(s);
    EXPECT_EQ(r.status, 2);
    // Only the text from the result on is compared, to its very end, so an extra line after it
    // fails too, while what the casting printed before it is left out.
    std::string tail = r.out.substr(r.out.find("Remember"));
    EXPECT_EQ(tail, c.out);
  }
}

}  // namespace
