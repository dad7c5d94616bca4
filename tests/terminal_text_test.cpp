// SPDX-License-Identifier: MIT
// Tests of the choice of bytes for the font's characters: a table of locale, terminal answer,
// line-drawing set and character, what no terminal may be sent, and the locale's own sets
// read from real locales.
#include "terminal_text.h"

#include "cp866.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Locales as the decision sees them. The 8-bit ones hold a few characters at their real codes.
std::string ascii_only(char32_t) { return ""; }
std::string koi8r_part(char32_t c) {
  static const std::map<char32_t, std::string> set = {
      {U'─', "\x80"}, {U'│', "\x81"}, {U'▄', "\x8C"}, {U'■', "\x94"},
      {U'═', "\xA0"}, {U'╔', "\xA5"}, {U'К', "\xEB"}, {U'Г', "\xE7"}};
  auto it = set.find(c);
  return it == set.end() ? "" : it->second;
}
std::string latin1_part(char32_t c) { return c == U'±' ? "\xB1" : ""; }
// What a few bytes show: in KOI8-R, and in a PC code page, whose box pieces pcansi's acsc names.
char32_t koi8r_shows(uint8_t b) {
  return b == 0x80 ? U'─' : b == 0x81 ? U'│' : b == 0xC4 ? U'ф' : b == 0xDA ? U'ъ' : 0;
}
char32_t pc_shows(uint8_t b) {
  return b == 0xC4 ? U'─' : b == 0xB3 ? U'│' : b == 0xDA ? U'┌' : b == 0xDB ? U'█' : 0;
}

enum class Locale { utf8, c, koi8r, latin1, pc };
// not_asked: the terminal's answers could not come; none: asked, and it never answered.
enum class Reply { not_asked, none, utf8, eight_bit, utf8_wide, all_wide };
enum class Drawing { none, xterm, screen, pcansi };

TerminalFacts facts(Locale l, Reply r, Drawing d) {
  TerminalFacts f;
  f.locale_set = l == Locale::utf8 ? LocaleSet::utf8 : l == Locale::c ? LocaleSet::ascii : LocaleSet::own;
  f.locale_char = l == Locale::koi8r ? koi8r_shows : l == Locale::pc ? pc_shows : nullptr;
  f.locale_bytes = l == Locale::koi8r    ? koi8r_part
                   : l == Locale::latin1 ? latin1_part
                   : l == Locale::c || l == Locale::pc ? ascii_only
                                                      : nullptr;
  f.probe.asked = r != Reply::not_asked;
  f.probe.answered = r != Reply::none && r != Reply::not_asked;
  f.probe.utf8 = r == Reply::utf8 || r == Reply::utf8_wide || r == Reply::all_wide;
  if (r == Reply::utf8_wide) f.probe.wide = {U'▄', U'■', U'═', U'К', U'╔'};
  if (r == Reply::all_wide) {
    f.probe.wide = {U'▄', U'═', U'╔'};
    f.probe.wide_line_drawing = "lq";
  }
  if (d != Drawing::none) {
    f.smacs = d == Drawing::pcansi ? "\x1B[12m" : "\x0E";
    f.rmacs = d == Drawing::pcansi ? "\x1B[10m" : "\x0F";
  }
  if (d == Drawing::xterm) f.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  if (d == Drawing::screen)
    f.acsc = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  if (d == Drawing::pcansi) f.acsc = "+\x10,\x11-\x18.\x19" "0\xDB`\x04q\xC4x\xB3l\xDA";
  return f;
}

struct Choice {
  const char *name;
  Locale locale;
  Reply reply;
  Drawing drawing;
  char32_t c;
  CellText want;
};

const CellText acs(const char *b) { return {b, true}; }

const Choice choices[] = {
    // A UTF-8 terminal gets UTF-8, whatever the locale says.
    {"utf8_locale_not_asked_trusts_the_locale", Locale::utf8, Reply::not_asked, Drawing::xterm,
     U'▄', {"▄"}},
    {"utf8_terminal_in_utf8_locale", Locale::utf8, Reply::utf8, Drawing::xterm, U'К', {"К"}},
    {"utf8_terminal_in_c_locale", Locale::c, Reply::utf8, Drawing::xterm, U'═', {"═"}},
    // A locale of its own set: the terminal is taken to read that set, whatever it answers.
    {"koi8r_locale_keeps_its_set", Locale::koi8r, Reply::utf8, Drawing::none, U'К', {"\xEB"}},
    {"latin1_locale_on_utf8_terminal_keeps_line_drawing", Locale::latin1, Reply::utf8,
     Drawing::xterm, U'═', acs("q")},
    // An 8-bit terminal in the C locale: line drawing, then ASCII, then "?".
    {"c_locale_box_piece_by_line_drawing", Locale::c, Reply::eight_bit, Drawing::xterm, U'╔',
     acs("l")},
    {"c_locale_double_line_as_single", Locale::c, Reply::eight_bit, Drawing::xterm, U'═',
     acs("q")},
    {"c_locale_mixed_tee", Locale::c, Reply::eight_bit, Drawing::xterm, U'╤', acs("w")},
    {"c_locale_lower_half_block_as_a_line", Locale::c, Reply::eight_bit, Drawing::xterm, U'▄',
     acs("q")},
    {"c_locale_shade", Locale::c, Reply::eight_bit, Drawing::xterm, U'▒', acs("a")},
    {"c_locale_small_square_as_diamond", Locale::c, Reply::eight_bit, Drawing::xterm, U'■',
     acs("`")},
    {"c_locale_cyrillic_look_alike", Locale::c, Reply::eight_bit, Drawing::xterm, U'К', {"K"}},
    {"c_locale_cyrillic_without_look_alike", Locale::c, Reply::eight_bit, Drawing::xterm, U'Г',
     {"?"}},
    // Asked, and never answered: nothing but ASCII, where any other character may be wide.
    {"c_locale_without_answer_gets_ascii", Locale::c, Reply::none, Drawing::xterm, U'║', {"|"}},
    {"utf8_locale_without_answer_gets_ascii", Locale::utf8, Reply::none, Drawing::xterm, U'▄',
     {"-"}},
    {"utf8_locale_without_answer_gets_no_cyrillic", Locale::utf8, Reply::none, Drawing::xterm,
     U'К', {"K"}},
    {"full_block_missing_from_acsc", Locale::c, Reply::eight_bit, Drawing::xterm, U'█', {"#"}},
    {"full_block_in_acsc", Locale::c, Reply::eight_bit, Drawing::screen, U'█', acs("0")},
    // No line-drawing set: ASCII look-alikes.
    {"ascii_double_horizontal", Locale::c, Reply::eight_bit, Drawing::none, U'═', {"="}},
    {"ascii_vertical", Locale::c, Reply::eight_bit, Drawing::none, U'║', {"|"}},
    {"ascii_corner", Locale::c, Reply::eight_bit, Drawing::none, U'╝', {"+"}},
    {"ascii_figure_line", Locale::c, Reply::eight_bit, Drawing::none, U'▄', {"-"}},
    {"ascii_block", Locale::c, Reply::eight_bit, Drawing::none, U'▓', {"#"}},
    {"ascii_small_square", Locale::c, Reply::eight_bit, Drawing::none, U'■', {"*"}},
    {"ascii_arrow", Locale::c, Reply::eight_bit, Drawing::none, U'←', {"<"}},
    {"nothing_alike", Locale::c, Reply::eight_bit, Drawing::none, U'☺', {"?"}},
    // The line-drawing set's own bytes: a PC code page's only where the locale shows them as
    // the same pieces; control bytes never.
    {"pcansi_in_a_pc_locale", Locale::pc, Reply::not_asked, Drawing::pcansi, U'─', acs("\xC4")},
    {"pcansi_in_a_pc_locale_corner", Locale::pc, Reply::not_asked, Drawing::pcansi, U'╔',
     acs("\xDA")},
    {"pcansi_in_the_c_locale_gets_ascii", Locale::c, Reply::eight_bit, Drawing::pcansi, U'─',
     {"-"}},
    {"pcansi_in_koi8r_gets_its_own_set", Locale::koi8r, Reply::not_asked, Drawing::pcansi, U'─',
     {"\x80"}},
    {"pcansi_in_koi8r_shows_letters", Locale::koi8r, Reply::not_asked, Drawing::pcansi, U'┌',
     {"+"}},
    {"pcansi_on_a_utf8_terminal", Locale::utf8, Reply::eight_bit, Drawing::pcansi, U'│', {"|"}},
    {"pcansi_control_byte_refused", Locale::c, Reply::eight_bit, Drawing::pcansi, U'→', {">"}},
    // An 8-bit locale's own set first, bytes 80h-9Fh included where it prints them.
    {"koi8r_lower_half_block", Locale::koi8r, Reply::eight_bit, Drawing::xterm, U'▄', {"\x8C"}},
    {"koi8r_small_square", Locale::koi8r, Reply::eight_bit, Drawing::xterm, U'■', {"\x94"}},
    {"koi8r_vertical", Locale::koi8r, Reply::eight_bit, Drawing::xterm, U'│', {"\x81"}},
    {"koi8r_letter", Locale::koi8r, Reply::not_asked, Drawing::xterm, U'К', {"\xEB"}},
    {"koi8r_lacks_double_vertical", Locale::koi8r, Reply::eight_bit, Drawing::xterm, U'║',
     acs("x")},
    {"latin1_has_plus_minus", Locale::latin1, Reply::eight_bit, Drawing::xterm, U'±', {"\xB1"}},
    {"latin1_lacks_box_pieces", Locale::latin1, Reply::eight_bit, Drawing::xterm, U'╗',
     acs("k")},
    {"latin1_lacks_cyrillic", Locale::latin1, Reply::eight_bit, Drawing::xterm, U'Н', {"H"}},
    // A UTF-8 locale on a terminal that does not read UTF-8: no set to offer but line drawing.
    {"utf8_locale_on_8bit_terminal", Locale::utf8, Reply::eight_bit, Drawing::xterm, U'═',
     acs("q")},
    // Characters the terminal draws two columns wide get a one-column stand-in.
    {"wide_box_piece", Locale::utf8, Reply::utf8_wide, Drawing::xterm, U'╔', acs("l")},
    {"wide_block", Locale::utf8, Reply::utf8_wide, Drawing::xterm, U'▄', acs("q")},
    {"wide_letter", Locale::utf8, Reply::utf8_wide, Drawing::xterm, U'К', {"K"}},
    {"wide_without_line_drawing", Locale::utf8, Reply::utf8_wide, Drawing::none, U'═', {"="}},
    {"wide_line_drawing_too", Locale::utf8, Reply::all_wide, Drawing::xterm, U'╔', {"+"}},
    {"wide_line_drawing_for_a_block", Locale::utf8, Reply::all_wide, Drawing::xterm, U'▄',
     {"-"}},
    {"narrow_line_drawing_beside_wide_ones", Locale::utf8, Reply::all_wide, Drawing::xterm,
     U'│', {"│"}},
    {"narrow_letter_beside_wide_ones", Locale::utf8, Reply::utf8_wide, Drawing::xterm, U'Ж',
     {"Ж"}},
    {"ascii_is_itself", Locale::c, Reply::eight_bit, Drawing::none, U'A', {"A"}},
};

void PrintTo(const Choice &c, std::ostream *os) { *os << c.name; }

class Text_choice : public testing::TestWithParam<Choice> {};

TEST_P(Text_choice, gives_the_bytes_of_the_table) {
  const Choice &c = GetParam();
  CellText got = text_of(c.c, facts(c.locale, c.reply, c.drawing));
  EXPECT_EQ(got.bytes, c.want.bytes);
  EXPECT_EQ(got.line_drawing, c.want.line_drawing);
}

INSTANTIATE_TEST_SUITE_P(Table, Text_choice, testing::ValuesIn(choices),
                         [](const auto &i) { return std::string(i.param.name); });

bool c1_or_c0(uint8_t b) { return b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0); }

// Every code of the font, on every kind of terminal that does not read UTF-8 and whose locale
// has no 8-bit set: no byte the terminal could read as a control, and no byte above 7Fh at all
// outside a line-drawing set.
TEST(Text_choice_of_font, sends_no_control_byte_where_utf8_is_not_read) {
  for (Locale l : {Locale::c, Locale::utf8})
    for (Reply r : {Reply::none, Reply::eight_bit})
      for (Drawing d : {Drawing::none, Drawing::xterm, Drawing::screen, Drawing::pcansi}) {
        auto texts = texts_of_font(facts(l, r, d));
        for (int code = 0; code < 256; code++) {
          ASSERT_FALSE(texts[code].bytes.empty()) << code;
          for (char b : texts[code].bytes) {
            EXPECT_FALSE(c1_or_c0(uint8_t(b))) << std::hex << "code " << code;
            if (!texts[code].line_drawing) {
              EXPECT_LT(uint8_t(b), 0x80) << std::hex << code;
            }
          }
        }
      }
}

TEST(Text_choice_of_font, a_terminal_asked_that_never_answered_gets_ascii_alone) {
  for (Locale l : {Locale::c, Locale::utf8})
    for (Drawing d : {Drawing::none, Drawing::xterm, Drawing::pcansi}) {
      auto texts = texts_of_font(facts(l, Reply::none, d));
      for (int code = 0; code < 256; code++) {
        EXPECT_FALSE(texts[code].line_drawing) << code;
        for (char b : texts[code].bytes) EXPECT_TRUE(b >= 0x20 && b < 0x7F) << code;
      }
    }
}

TEST(Text_choice_of_font, gives_no_character_the_terminal_draws_wide) {
  TerminalFacts f = facts(Locale::utf8, Reply::utf8_wide, Drawing::none);
  auto texts = texts_of_font(f);
  for (int code = 0; code < 256; code++) {
    bool wide = std::count(f.probe.wide.begin(), f.probe.wide.end(), cp866::chars[code]) > 0;
    EXPECT_TRUE(!wide || texts[code].bytes.size() == 1) << std::hex << code;
  }
}

// The real locales: the C and UTF-8 ones are always there; the others are made with localedef
// into a folder of the test's own, when the machine has the locale sources.
class Real_locale : public testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = std::filesystem::temp_directory_path() / ("hexora-locales-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    setenv("LOCPATH", folder_.c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder_);
  }
  // The locale NAME; one of language_TERRITORY.SET is made first (glibc remembers a name it
  // did not find, so it is not tried before).
  locale_t open(const std::string &name) {
    size_t dot = name.find('.'), bar = name.find('_');
    if (dot != std::string::npos && bar != std::string::npos) {
      std::string make = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) +
                         " " + (folder_ / name).string() + " >/dev/null 2>&1";
      [[maybe_unused]] int status = system(make.c_str());  // without it, the test is skipped
    }
    locale_t l = newlocale(LC_CTYPE_MASK, name.c_str(), locale_t(0));
    if (l) opened_.push_back(l);
    return l;
  }
  void TearDown() override {
    for (locale_t l : opened_) freelocale(l);
  }
  static inline std::filesystem::path folder_;
  std::vector<locale_t> opened_;
};

TEST_F(Real_locale, c_has_ascii_only_and_is_not_utf8) {
  locale_t c = open("C");
  ASSERT_TRUE(c);
  EXPECT_EQ(locale_set_of(c), LocaleSet::ascii) << "the C locale's ASCII is no promise of UTF-8";
  EXPECT_EQ(locale_bytes(c, U'A'), "A");
  for (char32_t ch : {U'К', U'═', U'▄', U'\u00A0'}) EXPECT_EQ(locale_bytes(c, ch), "");
}

TEST_F(Real_locale, c_utf8_has_everything_in_utf8) {
  locale_t u = open("C.UTF-8");
  ASSERT_TRUE(u);
  EXPECT_EQ(locale_set_of(u), LocaleSet::utf8);
  EXPECT_EQ(locale_bytes(u, U'К'), "К");
  EXPECT_EQ(locale_bytes(u, U'▄'), "▄");
}

TEST_F(Real_locale, koi8r_prints_its_bytes_from_80h) {
  locale_t k = open("ru_RU.KOI8-R");
  if (!k) GTEST_SKIP() << "no KOI8-R locale can be made here";
  EXPECT_EQ(locale_set_of(k), LocaleSet::own);
  EXPECT_EQ(locale_bytes(k, U'▄'), "\x8C");
  EXPECT_EQ(locale_bytes(k, U'■'), "\x94");
  EXPECT_EQ(locale_bytes(k, U'│'), "\x81");
  EXPECT_EQ(locale_bytes(k, U'К'), "\xEB");
  EXPECT_EQ(locale_bytes(k, U'═'), "\xA0");
  EXPECT_EQ(locale_bytes(k, U'☺'), "") << "KOI8-R has no ☺";
}

TEST_F(Real_locale, latin1_lacks_box_pieces_and_cyrillic) {
  locale_t l = open("en_US.ISO-8859-1");
  if (!l) GTEST_SKIP() << "no ISO-8859-1 locale can be made here";
  EXPECT_EQ(locale_bytes(l, U'±'), "\xB1");
  for (char32_t ch : {U'К', U'═', U'▄', U'│'}) EXPECT_EQ(locale_bytes(l, ch), "");
}

TEST_F(Real_locale, euc_jp_refuses_what_it_prints_two_columns_wide) {
  locale_t j = open("ja_JP.EUC-JP");
  if (!j) GTEST_SKIP() << "no EUC-JP locale can be made here";
  EXPECT_EQ(locale_bytes(j, U'А'), "") << "Cyrillic is double width in JIS X 0208";
  EXPECT_EQ(locale_bytes(j, U'A'), "A");
}

}  // namespace

// glibc keeps the search list that newlocale splits from LOCPATH, once, and never frees it:
// LeakSanitizer is told so (the hook is only called in a build with it). The frame is named
// __argz_add_sep or argz_add_sep, as the symbols at hand say; a suppression matches a part.
extern "C" const char *__lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
