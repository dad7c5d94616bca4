// SPDX-License-Identifier: MIT
// Tests of the data file finder: where the installed data directory is, from the executable's
// absolute path; which entry of the name it takes; names as messages show them.
#include "data_finder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Checks how an executable's path becomes a data folder, how a directory entry is picked, how a
// book name becomes a path or a reason for refusal, and how names are escaped for messages. The
// path and escaping tables are plain strings, while the tests that need real files build a scratch
// folder under the system's temporary directory and remove it afterwards. Table rows are checked
// with EXPECT, so one failing row does not hide the others.
struct Case {
  const char *exe, *from_bin, *dir;
};

TEST(Installed_dir, is_the_books_folder_seen_from_the_folder_of_the_executable) {
  const Case cases[] = {
      {"/usr/local/bin/hexora", "../share/hexora", "/usr/local/share/hexora"},
      {"/usr/bin/hexora-window", "../share/hexora", "/usr/share/hexora"},
      {"/home/me/hexora/build/bin/hexora", "../share/hexora", "/home/me/hexora/build/share/hexora"},
      {"/opt/a b/bin/hexora", "../share/hexora", "/opt/a b/share/hexora"},  // a blank in a name
      {"/bin/hexora", "../share/hexora", "/share/hexora"},                  // bin/ at the root
      {"/hexora", "../share/hexora", "/share/hexora"},                      // at the root
      {"/usr/games/hexora", "../share/games/hexora", "/usr/share/games/hexora"},  // Debian's games
      {"/usr/lib/games/bin/hexora", "../../../share/games/hexora", "/usr/share/games/hexora"},
      {"/opt/hexora/hexora", "data/./books", "/opt/hexora/data/books"},  // below, with a "."
      {"/opt/hexora/bin/hexora", "..//share/hexora/", "/opt/hexora/share/hexora"},
  };
  // The relative part starts from the executable's folder, and the result is normalised:
  // /usr/lib/games/bin with ../../../share/games/hexora climbs to /usr first. A ".." at the root
  // stays there, so /hexora gives /share/hexora.
  for (const Case &c : cases)
    EXPECT_EQ(data_finder::installed_dir_of(c.exe, c.from_bin), c.dir) << c.exe << " " << c.from_bin;
}

TEST(Installed_dir, of_this_test_is_beside_its_own_folder) {
  std::string dir = data_finder::installed_dir();
  // ASSERT ends the test here, because front() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_EQ(dir.substr(dir.size() - 7), "/hexora");
  EXPECT_EQ(dir.find("/.."), std::string::npos) << dir;
}

// A book by its name: the shipped ones in the installed folder, any other a file, and every
// name that is not a regular file that opens refused with its reason.
TEST(Named_book, the_shipped_books_and_files_by_their_paths) {
  namespace fs = std::filesystem;
  // The process id keeps test programs that run at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("hexora-books-" + std::to_string(getpid()));
  fs::create_directories(dir / "ru");
  // Each temporary stream is destroyed at the end of its statement, so the file is flushed and
  // closed before named_book is called.
  std::ofstream(dir / "hexora.dat") << "AA\nen\n";
  std::ofstream(dir / "ru" / "hexora.dat") << "AA\nru\n";
  std::ofstream(dir / "mine.dat") << "AA\nmine\n";
  std::string d = dir.string();
  struct Row {
    std::string name, installed, path, why;
  } rows[] = {
      {"en", d, d + "/hexora.dat", ""},
      {"ru", d, d + "/ru/hexora.dat", ""},
      {d + "/mine.dat", d, d + "/mine.dat", ""},
      {d + "/mine.dat", "", d + "/mine.dat", ""},
      {"ru", d + "/none", "", "cannot open the book " + d + "/none/ru/hexora.dat: No such file or directory"},
      {"en", "", "", "the shipped book en cannot be found: the program's own folder is unknown"},
      {"de", d, "", "cannot open the book de: No such file or directory"},
      {d, d, "", "the book " + d + " is not a regular file"},
      {"/dev/null", d, "", "the book /dev/null is not a regular file"},
      {"a\nb", d, "", "cannot open the book a\\nb: No such file or directory"},
  };
  for (const Row &r : rows) {
    // A fresh string for each row, so the reason from one refusal cannot pass for the next; an
    // accepted name must leave it empty.
    std::string why;
    EXPECT_EQ(data_finder::named_book(r.name, r.installed, why), r.path) << r.name;
    EXPECT_EQ(why, r.why) << r.name;
  }
  fs::remove_all(dir);
}

TEST(Shown_name, control_bytes_are_escaped_as_ls_b_shows_them) {
  struct Row {
    const char *name;
    std::string in, out;
  };
  // Bytes without a C letter escape become three octal digits: 1Bh gives 033, 9Bh gives 233. The
  // literals are split before "31m" because a hex escape would swallow those digits, and the NUL
  // row passes its length, 4, or the string would end at the NUL.
  const Row rows[] = {
      {"plain", "/home/me/book", "/home/me/book"},
      {"a title sequence", "d\x1b]2;owned\x07", "d\\033]2;owned\\a"},
      {"the C escapes", "\b\t\n\v\f\r", "\\b\\t\\n\\v\\f\\r"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\000b\\177"},
      {"a backslash", "a\\b", "a\\\\b"},
      {"a C1 control in UTF-8", "x\xc2\x9b" "31m", "x\\302\\23331m"},
      {"a lone C1 byte", "x\x9b" "31m", "x\\23331m"},
      {"bytes of no character", "\xff\xc3", "\\377\\303"},
      {"Cyrillic and a box line", "книга ║", "книга ║"},
      {"spaces stay", "my books", "my books"},
  };
  for (const Row &r : rows) EXPECT_EQ(data_finder::shown(r.in), r.out) << r.name;
}

class Finder : public testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("hexora-finder-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string folder() const { return dir_.string(); }
  std::filesystem::path dir_;
};

TEST_F(Finder, an_entry_that_cannot_be_opened_is_found_all_the_same) {
  // The link's target does not exist, so a check that follows links would call the entry missing.
  std::filesystem::create_symlink("nowhere", dir_ / "hexora.dat");
  EXPECT_EQ(data_finder::find_in(folder(), "hexora.dat"), folder() + "/hexora.dat");
}

TEST_F(Finder, the_exact_name_wins_then_the_first_in_name_order) {
  // Byte order puts E (45h) before e (65h), so HEXORA.DAT comes first although it is created
  // second. This needs a case-sensitive file system.
  std::ofstream(dir_ / "Hexora.dat") << "x";
  std::ofstream(dir_ / "HEXORA.DAT") << "x";
  EXPECT_EQ(data_finder::find_in(folder(), "hexora.dat"), folder() + "/HEXORA.DAT");
  // By name order this one would come last, since h sorts after H; it wins by being exact.
  std::ofstream(dir_ / "hexora.dat") << "x";
  EXPECT_EQ(data_finder::find_in(folder(), "hexora.dat"), folder() + "/hexora.dat");
  EXPECT_EQ(data_finder::find_in(folder(), "other.dat"), "");
}

}  // namespace
