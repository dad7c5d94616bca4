// The shipped books: each packs, passes check, holds a record for every hexagram whose figure
// is the hexagram that NMB gives for its number, whose trigrams line names the figure's two
// halves and whose label is the King Wen name; and each source is already in the form that
// unpack writes, so the round trip loses nothing but the comments.
#include "HEXORA.h"
#include "booksource.h"
#include "cp866.h"
#include "datafile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {

// The King Wen names, in Pinyin without tone marks.
const char *const NAMES[65] = {
    "",        "Qian",     "Kun",      "Zhun",   "Meng",     "Xu",      "Song",     "Shi",      "Bi",
    "Xiao Chu", "Lu",      "Tai",      "Pi",     "Tong Ren", "Da You",  "Qian",     "Yu",       "Sui",
    "Gu",      "Lin",      "Guan",     "Shi He", "Bi",       "Bo",      "Fu",       "Wu Wang",  "Da Chu",
    "Yi",      "Da Guo",   "Kan",      "Li",     "Xian",     "Heng",    "Dun",      "Da Zhuang", "Jin",
    "Ming Yi", "Jia Ren",  "Kui",      "Jian",   "Xie",      "Sun",     "Yi",       "Guai",     "Gou",
    "Cui",     "Sheng",    "Kun",      "Jing",   "Ge",       "Ding",    "Zhen",     "Gen",      "Jian",
    "Gui Mei", "Feng",     "Lu",       "Xun",    "Dui",      "Huan",    "Jie",      "Zhong Fu", "Xiao Guo",
    "Ji Ji",   "Wei Ji",
};

// A book and its names of the trigrams by their code as NMB numbers them (set bit = yin,
// the highest bit the trigram's bottom line): Heaven, Lake, Fire, Thunder, Wind, Water,
// Mountain, Earth.
struct BOOK {
  const char *SOURCE;
  const char *TRIGRAMS[8];
};

const BOOK BOOKS[] = {
    {"hexora-en.txt", {"Qian", "Dui", "Li", "Zhen", "Xun", "Kan", "Gen", "Kun"}},
    {"hexora-ru.txt", {"Цянь", "Дуй", "Ли", "Чжэнь", "Сюнь", "Кань", "Гэнь", "Кунь"}},
};

std::string READ(const std::string &PATH) {
  std::ifstream IN(PATH, std::ios::binary);
  EXPECT_TRUE(IN) << PATH;
  return std::string(std::istreambuf_iterator<char>(IN), std::istreambuf_iterator<char>());
}

std::string PACK_BOOK(const BOOK &B) {
  std::string DAT;
  std::vector<SOURCE_ERROR> ERRORS;
  bool OK = PACK_SOURCE(READ(std::string(BOOKS_DIR) + "/" + B.SOURCE), DAT, ERRORS);
  for (const SOURCE_ERROR &E : ERRORS) ADD_FAILURE() << B.SOURCE << ":" << E.LINE << ": " << E.TEXT;
  EXPECT_TRUE(OK);
  return DAT;
}

// The hexagram code of a figure: rows 4 to 9 of a record, the sixth line on top; -1 for a
// row that is no line of a figure.
int FIGURE_CODE(const std::vector<std::string> &ROWS) {
  const std::string YANG = "  ▄▄▄▄▄▄▄▄", YIN = "  ▄▄▄  ▄▄▄";
  int CODE = 0;
  for (int R = 0; R < 6; R++) {
    std::string ROW = cp866::to_utf8(ROWS.at(3 + R));
    size_t LEN;
    if (ROW.compare(0, YIN.size(), YIN) == 0)
      CODE |= 1 << R, LEN = YIN.size();  // row 4 is the sixth line: bit 0
    else if (ROW.compare(0, YANG.size(), YANG) == 0)
      LEN = YANG.size();
    else
      return -1;
    if (ROW.size() > LEN && ROW.compare(LEN, 3, "   ") != 0) return -1;  // text beside keeps apart
  }
  return CODE;
}

// The names in parentheses on a line, in order.
std::vector<std::string> IN_PARENTHESES(const std::string &LINE) {
  std::vector<std::string> NAMES;
  for (size_t OPEN = LINE.find('('); OPEN != std::string::npos; OPEN = LINE.find('(', OPEN + 1)) {
    size_t CLOSE = LINE.find(')', OPEN);
    if (CLOSE == std::string::npos) break;
    NAMES.push_back(LINE.substr(OPEN + 1, CLOSE - OPEN - 1));
  }
  return NAMES;
}

TEST(Books, pass_check) {
  for (const BOOK &B : BOOKS) {
    std::vector<DAT_PROBLEM> P = CHECK_DAT(READ_DAT(PACK_BOOK(B)));
    for (const DAT_PROBLEM &E : P) ADD_FAILURE() << B.SOURCE << ", data file line " << E.LINE << ": " << E.TEXT;
  }
}

TEST(Books, every_figure_is_the_hexagram_of_its_number) {
  for (const BOOK &B : BOOKS) {
    DAT_FILE F = READ_DAT(PACK_BOOK(B));
    for (int N = 1; N <= 64; N++) {
      DAT_SHOWN S = LOOK_UP(F, N);
      ASSERT_TRUE(S.FOUND) << B.SOURCE << ", hexagram " << N;
      ASSERT_GE(S.ROWS.size(), 9u) << B.SOURCE << ", hexagram " << N;
      int CODE = FIGURE_CODE(S.ROWS);
      ASSERT_GE(CODE, 0) << B.SOURCE << ", hexagram " << N << ": rows 4 to 9 are no figure";
      EXPECT_EQ(NMB[CODE], N) << B.SOURCE << ", hexagram " << N << ": the figure is hexagram " << NMB[CODE];
    }
  }
}

TEST(Books, the_trigrams_line_names_the_figure_s_halves) {
  for (const BOOK &B : BOOKS) {
    DAT_FILE F = READ_DAT(PACK_BOOK(B));
    for (int N = 1; N <= 64; N++) {
      DAT_SHOWN S = LOOK_UP(F, N);
      int CODE = FIGURE_CODE(S.ROWS);
      ASSERT_GE(CODE, 0) << B.SOURCE << ", hexagram " << N;
      std::vector<std::string> SAID = IN_PARENTHESES(cp866::to_utf8(S.ROWS[1]));
      std::vector<std::string> DRAWN = {B.TRIGRAMS[CODE & 7], B.TRIGRAMS[CODE >> 3]};
      EXPECT_EQ(SAID, DRAWN) << B.SOURCE << ", hexagram " << N << ": upper and lower";
    }
  }
}

TEST(Books, labels_and_titles_follow_the_King_Wen_names) {
  for (const BOOK &B : BOOKS) {
    DAT_FILE F = READ_DAT(PACK_BOOK(B));
    std::map<int, const DAT_RECORD *> BY_NUMBER;
    for (const DAT_RECORD &R : F.RECORDS) BY_NUMBER[R.NUMBER] = &R;
    ASSERT_EQ(BY_NUMBER.size(), 64u) << B.SOURCE;
    for (int N = 1; N <= 64; N++) {
      const DAT_RECORD &R = *BY_NUMBER.at(N);
      EXPECT_EQ(R.TAIL, std::string(" ") + NAMES[N]) << B.SOURCE << ", hexagram " << N;
      std::string TITLE = cp866::to_utf8(R.LINES.at(0));
      EXPECT_EQ(TITLE.compare(0, std::to_string(N).size() + 2, std::to_string(N) + ". "), 0)
          << B.SOURCE << ": " << TITLE;
    }
  }
  DAT_FILE EN = READ_DAT(PACK_BOOK(BOOKS[0]));
  for (int N = 1; N <= 64; N++) {
    std::string TITLE = cp866::to_utf8(LOOK_UP(EN, N).ROWS.at(0));
    EXPECT_EQ(TITLE.rfind(std::to_string(N) + ". " + NAMES[N] + " - ", 0), 0u) << TITLE;
  }
}

TEST(Books, unpack_gives_back_the_source_but_its_comments) {
  for (const BOOK &B : BOOKS) {
    std::string SOURCE = READ(std::string(BOOKS_DIR) + "/" + B.SOURCE);
    while (SOURCE.compare(0, 1, "#") == 0) SOURCE.erase(0, SOURCE.find('\n') + 1);
    std::vector<DAT_PROBLEM> NOTES;
    EXPECT_EQ(UNPACK_DAT(PACK_BOOK(B), NOTES), SOURCE) << B.SOURCE;
    EXPECT_TRUE(NOTES.empty()) << B.SOURCE;
  }
}

}  // namespace
