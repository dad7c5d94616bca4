// SPDX-License-Identifier: MIT
// The shipped books: each packs, passes check, holds a record for every hexagram whose figure
// is the hexagram that NMB gives for its number, whose trigrams line names the figure's two
// halves, whose label is the King Wen name and whose title is the book's own; and each source
// is already in the form that unpack writes, so the round trip loses nothing but the comments.
#include "HEXORA.h"
#include "booksource.h"
#include "cp866.h"
#include "datafile.h"
#include "linefile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace {

// The King Wen names, in Pinyin without tone marks.
const char *const names[65] = {
    "",        "Qian",     "Kun",      "Zhun",   "Meng",     "Xu",      "Song",     "Shi",      "Bi",
    "Xiao Chu", "Lu",      "Tai",      "Pi",     "Tong Ren", "Da You",  "Qian",     "Yu",       "Sui",
    "Gu",      "Lin",      "Guan",     "Shi He", "Bi",       "Bo",      "Fu",       "Wu Wang",  "Da Chu",
    "Yi",      "Da Guo",   "Kan",      "Li",     "Xian",     "Heng",    "Dun",      "Da Zhuang", "Jin",
    "Ming Yi", "Jia Ren",  "Kui",      "Jian",   "Xie",      "Sun",     "Yi",       "Guai",     "Gou",
    "Cui",     "Sheng",    "Kun",      "Jing",   "Ge",       "Ding",    "Zhen",     "Gen",      "Jian",
    "Gui Mei", "Feng",     "Lu",       "Xun",    "Dui",      "Huan",    "Jie",      "Zhong Fu", "Xiao Guo",
    "Ji Ji",   "Wei Ji",
};

// Each book's titles as the first row shows them after the number: the King Wen name as the
// book writes it, then the book's rendering of its sense.
const char *const en_titles[65] = {
    "",
    /*  1 */ "Qian - The Creative Force", "Kun - The Receptive Earth",
    /*  3 */ "Zhun - Sprouting Through Difficulty", "Meng - Youthful Inexperience",
    /*  5 */ "Xu - Waiting", "Song - Dispute",
    /*  7 */ "Shi - The Army", "Bi - Holding Together",
    /*  9 */ "Xiao Chu - Small Taming", "Lu - Treading Carefully",
    /* 11 */ "Tai - Peace", "Pi - Standstill",
    /* 13 */ "Tong Ren - Fellowship", "Da You - Great Possession",
    /* 15 */ "Qian - Modesty", "Yu - Enthusiasm",
    /* 17 */ "Sui - Following", "Gu - Repairing What Was Spoilt",
    /* 19 */ "Lin - Approach", "Guan - Contemplation",
    /* 21 */ "Shi He - Biting Through", "Bi - Grace",
    /* 23 */ "Bo - Splitting Apart", "Fu - Return",
    /* 25 */ "Wu Wang - Innocence", "Da Chu - Great Taming",
    /* 27 */ "Yi - Nourishment", "Da Guo - Great Excess",
    /* 29 */ "Kan - The Abyss", "Li - Clinging Fire",
    /* 31 */ "Xian - Mutual Attraction", "Heng - Endurance",
    /* 33 */ "Dun - Retreat", "Da Zhuang - Great Strength",
    /* 35 */ "Jin - Progress", "Ming Yi - Darkening of the Light",
    /* 37 */ "Jia Ren - The Family", "Kui - Opposition",
    /* 39 */ "Jian - Obstruction", "Xie - Release",
    /* 41 */ "Sun - Decrease", "Yi - Increase",
    /* 43 */ "Guai - Breakthrough", "Gou - Coming to Meet",
    /* 45 */ "Cui - Gathering Together", "Sheng - Rising",
    /* 47 */ "Kun - Exhaustion", "Jing - The Well",
    /* 49 */ "Ge - Change", "Ding - The Cauldron",
    /* 51 */ "Zhen - Thunder", "Gen - Keeping Still",
    /* 53 */ "Jian - Gradual Progress", "Gui Mei - The Marrying Maiden",
    /* 55 */ "Feng - Abundance", "Lu - The Traveller",
    /* 57 */ "Xun - The Gentle Wind", "Dui - Joy",
    /* 59 */ "Huan - Dispersion", "Jie - Limitation",
    /* 61 */ "Zhong Fu - Inner Truth", "Xiao Guo - Small Excess",
    /* 63 */ "Ji Ji - After Completion", "Wei Ji - Before Completion",
};

const char *const ru_titles[65] = {
    "",
    /*  1 */ "Цянь - Творческая сила", "Кунь - Восприимчивость",
    /*  3 */ "Чжунь - Трудное начало", "Мэн - Неопытная юность",
    /*  5 */ "Сюй - Ожидание", "Сун - Тяжба",
    /*  7 */ "Ши - Войско", "Би - Единение",
    /*  9 */ "Сяо Чу - Малое укрощение", "Люй - Поступь",
    /* 11 */ "Тай - Расцвет", "Пи - Застой",
    /* 13 */ "Тун Жэнь - Единомышленники", "Да Ю - Великое обладание",
    /* 15 */ "Цянь - Скромность", "Юй - Воодушевление",
    /* 17 */ "Суй - Следование", "Гу - Исправление порчи",
    /* 19 */ "Линь - Приближение", "Гуань - Созерцание",
    /* 21 */ "Ши Хэ - Прокусывание", "Би - Убранство",
    /* 23 */ "Бо - Разрушение", "Фу - Возврат",
    /* 25 */ "У Ван - Беспорочность", "Да Чу - Великое укрощение",
    /* 27 */ "И - Питание", "Да Го - Перевес великого",
    /* 29 */ "Кань - Бездна", "Ли - Сияние",
    /* 31 */ "Сянь - Взаимное влечение", "Хэн - Постоянство",
    /* 33 */ "Дунь - Отступление", "Да Чжуан - Великая мощь",
    /* 35 */ "Цзинь - Восход", "Мин И - Угасание света",
    /* 37 */ "Цзя Жэнь - Семья", "Куй - Разлад",
    /* 39 */ "Цзянь - Препятствие", "Се - Освобождение",
    /* 41 */ "Сунь - Убыль", "И - Приумножение",
    /* 43 */ "Гуай - Прорыв", "Гоу - Встреча",
    /* 45 */ "Цуй - Собирание", "Шэн - Подъём",
    /* 47 */ "Кунь - Истощение", "Цзин - Колодец",
    /* 49 */ "Гэ - Перемена", "Дин - Котёл",
    /* 51 */ "Чжэнь - Потрясение", "Гэнь - Покой",
    /* 53 */ "Цзянь - Постепенность", "Гуй Мэй - Невеста",
    /* 55 */ "Фэн - Изобилие", "Люй - Странствие",
    /* 57 */ "Сюнь - Проникновение", "Дуй - Радость",
    /* 59 */ "Хуань - Рассеяние", "Цзе - Ограничение",
    /* 61 */ "Чжун Фу - Внутренняя правда", "Сяо Го - Перевес малого",
    /* 63 */ "Цзи Цзи - Уже завершено", "Вэй Цзи - Ещё не завершено",
};

// A book, its names of the trigrams by their code as NMB numbers them (set bit = yin, the
// highest bit the trigram's bottom line): Heaven, Lake, Fire, Thunder, Wind, Water,
// Mountain, Earth; and its titles.
struct Book {
  const char *source;
  const char *trigrams[8];
  const char *const *titles;
};

const Book books[] = {
    {"hexora-en.txt", {"Qian", "Dui", "Li", "Zhen", "Xun", "Kan", "Gen", "Kun"}, en_titles},
    {"hexora-ru.txt", {"Цянь", "Дуй", "Ли", "Чжэнь", "Сюнь", "Кань", "Гэнь", "Кунь"}, ru_titles},
};

// The name in a title: what comes before " - ".
std::string name_of(const char *title) {
  std::string t = title;
  return t.substr(0, t.find(" - "));
}

std::string read_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string pack_book(const Book &b) {
  std::string dat;
  std::vector<SourceError> errors;
  bool ok = pack_source(read_text(std::string(BOOKS_DIR) + "/" + b.source), dat, errors);
  for (const SourceError &e : errors) ADD_FAILURE() << b.source << ":" << e.line << ": " << e.text;
  EXPECT_TRUE(ok);
  return dat;
}

// The hexagram code of a figure: rows 4 to 9 of a record, the sixth line on top; -1 for a
// row that is no line of a figure.
int figure_code(const std::vector<std::string> &rows) {
  const std::string yang = "  ▄▄▄▄▄▄▄▄", yin = "  ▄▄▄  ▄▄▄";
  int code = 0;
  for (int r = 0; r < 6; r++) {
    std::string row = cp866::to_utf8(rows.at(3 + r));
    size_t len;
    if (row.compare(0, yin.size(), yin) == 0)
      code |= 1 << r, len = yin.size();  // row 4 is the sixth line: bit 0
    else if (row.compare(0, yang.size(), yang) == 0)
      len = yang.size();
    else
      return -1;
    if (row.size() > len && row.compare(len, 3, "   ") != 0) return -1;  // text beside keeps apart
  }
  return code;
}

// The names in parentheses on a line, in order.
std::vector<std::string> in_parentheses(const std::string &line) {
  std::vector<std::string> names;
  for (size_t open_at = line.find('('); open_at != std::string::npos; open_at = line.find('(', open_at + 1)) {
    size_t close_at = line.find(')', open_at);
    if (close_at == std::string::npos) break;
    names.push_back(line.substr(open_at + 1, close_at - open_at - 1));
  }
  return names;
}

TEST(Books, pass_check) {
  for (const Book &b : books) {
    std::vector<DatProblem> p = check_dat(read_dat(pack_book(b)));
    for (const DatProblem &e : p) ADD_FAILURE() << b.source << ", data file line " << e.line << ": " << e.text;
  }
}

TEST(Books, every_figure_is_the_hexagram_of_its_number) {
  for (const Book &b : books) {
    DatFile f = read_dat(pack_book(b));
    for (int n = 1; n <= 64; n++) {
      DatShown s = look_up(f, n);
      ASSERT_TRUE(s.found) << b.source << ", hexagram " << n;
      ASSERT_GE(s.rows.size(), 9u) << b.source << ", hexagram " << n;
      int code = figure_code(s.rows);
      ASSERT_GE(code, 0) << b.source << ", hexagram " << n << ": rows 4 to 9 are no figure";
      EXPECT_EQ(NMB[code], n) << b.source << ", hexagram " << n << ": the figure is hexagram " << NMB[code];
    }
  }
}

TEST(Books, the_trigrams_line_names_the_figure_s_halves) {
  for (const Book &b : books) {
    DatFile f = read_dat(pack_book(b));
    for (int n = 1; n <= 64; n++) {
      DatShown s = look_up(f, n);
      int code = figure_code(s.rows);
      ASSERT_GE(code, 0) << b.source << ", hexagram " << n;
      std::vector<std::string> said = in_parentheses(cp866::to_utf8(s.rows[1]));
      std::vector<std::string> drawn = {b.trigrams[code & 7], b.trigrams[code >> 3]};
      EXPECT_EQ(said, drawn) << b.source << ", hexagram " << n << ": upper and lower";
      if ((code & 7) == (code >> 3)) {
        EXPECT_EQ(name_of(b.titles[n]), b.trigrams[code & 7]) << b.source << ", hexagram " << n << ": a doubled trigram";
      }
    }
  }
}

TEST(Books, every_title_is_the_book_s_own) {
  for (const Book &b : books) {
    DatFile f = read_dat(pack_book(b));
    for (int n = 1; n <= 64; n++)
      EXPECT_EQ(cp866::to_utf8(look_up(f, n).rows.at(0)), std::to_string(n) + ". " + b.titles[n]) << b.source;
  }
}

// The books write each King Wen name one way: two hexagrams share a name in the English book
// exactly when they share it in the Russian one.
TEST(Books, a_name_is_written_one_way_in_each_book) {
  for (int n = 1; n <= 64; n++)
    for (int m = n + 1; m <= 64; m++)
      EXPECT_EQ(name_of(en_titles[n]) == name_of(en_titles[m]), name_of(ru_titles[n]) == name_of(ru_titles[m]))
          << "hexagrams " << n << " and " << m << ": " << en_titles[n] << ", " << en_titles[m] << "; "
          << ru_titles[n] << ", " << ru_titles[m];
}

TEST(Books, labels_and_titles_follow_the_King_Wen_names) {
  for (const Book &b : books) {
    DatFile f = read_dat(pack_book(b));
    std::map<int, const DatRecord *> by_number;
    for (const DatRecord &r : f.records) by_number[r.number] = &r;
    ASSERT_EQ(by_number.size(), 64u) << b.source;
    for (int n = 1; n <= 64; n++) {
      const DatRecord &r = *by_number.at(n);
      EXPECT_EQ(r.tail, std::string(" ") + names[n]) << b.source << ", hexagram " << n;
      std::string title = cp866::to_utf8(r.lines.at(0));
      EXPECT_EQ(title.compare(0, std::to_string(n).size() + 2, std::to_string(n) + ". "), 0)
          << b.source << ": " << title;
    }
  }
  DatFile en = read_dat(pack_book(books[0]));
  for (int n = 1; n <= 64; n++) {
    std::string title = cp866::to_utf8(look_up(en, n).rows.at(0));
    EXPECT_EQ(title.rfind(std::to_string(n) + ". " + names[n] + " - ", 0), 0u) << title;
  }
}

TEST(Books, unpack_gives_back_the_source_but_its_comments) {
  for (const Book &b : books) {
    std::string source = read_text(std::string(BOOKS_DIR) + "/" + b.source);
    while (source.compare(0, 1, "#") == 0) source.erase(0, source.find('\n') + 1);
    std::string dat, lin;
    std::vector<SourceError> errors;
    ASSERT_TRUE(pack_book(source, dat, lin, errors)) << b.source;
    std::vector<DatProblem> notes, lin_notes;
    EXPECT_EQ(unpack_book(dat, &lin, notes, lin_notes), source) << b.source;
    EXPECT_TRUE(notes.empty()) << b.source;
    EXPECT_TRUE(lin_notes.empty()) << b.source;
  }
}

// Each line text's label, as each book writes it: the line's number (nine for yang, six for
// yin, by the hexagram's figure in NMB) and its place.
struct Labels {
  const char *source;
  const char *nine, *six;
  const char *places[6];
  const char *all_nine, *all_six;
};

const Labels labels[] = {
    {"hexora-en.txt", "Nine", "Six",
     {"at the beginning", "in the second place", "in the third place", "in the fourth place", "in the fifth place",
      "at the top"},
     "All lines nine", "All lines six"},
    {"hexora-ru.txt", "Девятка", "Шестёрка",
     {"в начале", "на втором месте", "на третьем месте", "на четвёртом месте", "на пятом месте", "наверху"},
     "Все девятки", "Все шестёрки"},
};

TEST(Books, each_line_text_begins_with_its_label) {
  for (const Labels &l : labels) {
    std::string dat, lin;
    std::vector<SourceError> errors;
    ASSERT_TRUE(pack_book(read_text(std::string(BOOKS_DIR) + "/" + l.source), dat, lin, errors)) << l.source;
    LinFile f = read_lin(lin);
    for (int code = 0; code < 64; code++) {
      int n = NMB[code];
      for (int p = 1; p <= 7; p++) {
        const LinRecord *r = lin_find(f, n, p);
        if (p == 7 && n > 2) continue;
        ASSERT_NE(r, nullptr) << l.source << ": " << n << "." << p;
        std::string want = p == 7 ? (n == 1 ? l.all_nine : l.all_six)
                                  : std::string(code & (1 << (6 - p)) ? l.six : l.nine) + " " + l.places[p - 1];
        std::string text = cp866::to_utf8(r->lines.at(0));
        EXPECT_EQ(text.substr(0, want.size() + 1), want + ":") << l.source << ", " << n << "." << p;
      }
    }
  }
}

// The line file of each book: its words, and a text for every line, whole and as check wants it.
TEST(Books, line_texts_are_whole) {
  for (const Book &b : books) {
    std::string dat, lin;
    std::vector<SourceError> errors;
    ASSERT_TRUE(pack_book(read_text(std::string(BOOKS_DIR) + "/" + b.source), dat, lin, errors)) << b.source;
    LinFile f = read_lin(lin);
    for (int w = 1; w <= lin_words; w++) EXPECT_NE(lin_find(f, 0, w), nullptr) << b.source << ", word " << w;
    size_t texts = 0;
    for (const LinRecord &r : f.records) texts += r.number > 0;
    if (texts == 0) continue;  // a book of the first hexagram alone
    EXPECT_TRUE(check_lin(f).empty()) << b.source << ": " << check_lin(f)[0].text;
    EXPECT_EQ(texts, size_t(lin_book_texts)) << b.source;
  }
}

}  // namespace
