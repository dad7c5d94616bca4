// SPDX-License-Identifier: MIT
// The program's list of its globals: every global of its modules is on it, and each run of
// the scripted PC starts from them as they were at load, whatever the run before left.
#include "HEXORA.h"
#include "scripted_pc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

namespace {

// The writable data of the program's modules (src/), by name and size, from the objects'
// symbol tables: everything in .data and .bss, none of the read-only data.
std::map<std::string, size_t> globals_in_objects() {
  std::map<std::string, size_t> found;
  std::istringstream objects(PROGRAM_OBJECTS);
  for (std::string object; objects >> object;) {
    if (object.find("/src/") == std::string::npos) continue;
    FILE *p = popen((std::string(OBJDUMP) + " -t '" + object + "'").c_str(), "r");
    if (!p) continue;
    char line[1024];
    // 0000000000000000 g     O .bss	0000000000000640 TEXT
    while (fgets(line, sizeof line, p)) {
      std::istringstream in(line);
      std::string address, scope, kind, section, size, name;
      in >> address >> scope;
      if (scope == "l" || scope == "g") in >> kind; else kind = scope;
      in >> section >> size >> name;
      bool writable = section.rfind(".bss", 0) == 0 ||
                      (section.rfind(".data", 0) == 0 && section.rfind(".data.rel.ro", 0) != 0);
      // Names from "__" on are the compiler's own (AddressSanitizer's markers), never the program's.
      if (kind == "O" && writable && name.rfind("__", 0) != 0) found[name] = std::stoul(size, nullptr, 16);
    }
    pclose(p);
  }
  return found;
}

TEST(Program_globals, every_one_of_the_modules_is_on_the_program_s_list) {
  std::map<std::string, size_t> listed;
  for (int i = 0; i < NGLOBALS; i++) listed[GLOBALS[i].NAME] = GLOBALS[i].SIZE;
  std::map<std::string, size_t> found = globals_in_objects();
  ASSERT_TRUE(found.count("TEXT") && found.count("GOMSG")) << "the symbol tables were not read";
  EXPECT_EQ(listed, found) << "a global of src/ that GLOBALS leaves out, or one it names wrongly";
}

TEST(Program_globals, each_run_starts_from_them_as_they_were_at_load) {
  // A reading with moving lines leaves something in every one of them.
  TempDir d;
  d.write("hexora.dat", "AB\none\ntwo\nlB\nforty-four\nits second line\n");
  roll_counts = {6, 0, 2, 4, 8, 16};
  Script moved;
  moved.moving = 1;
  moved.keys = {{Key::on_keyread}, {Key::on_keyread}, {Key::on_keyread}};
  ASSERT_EQ(run_script(moved).status, 0);
  static bool fresh;
  run_script(Script{}, [] {
    fresh = SN == 0 && ECODE == 0 && OMODE == 0 && CODE == 0 && MOVES == 0 && LFOUND == 0 &&
            std::string(reinterpret_cast<char *>(GOMSG)) ==
                "\xFE \x8A\x8D\x88\x83\x80 \x8F\x85\x90\x85\x8C\x85\x8D \xFE";
    for (int i = 0; fresh && i < NGLOBALS; i++) {
      if (GLOBALS[i].AT == GOMSG) continue;
      const uint8_t *at = static_cast<const uint8_t *>(GLOBALS[i].AT);
      for (size_t b = 0; b < GLOBALS[i].SIZE; b++) fresh = fresh && at[b] == 0;
    }
  });
  EXPECT_TRUE(fresh) << "a global kept what the reading before left in it";
}

TEST(Scripted_pc, the_command_line_is_read_as_main_reads_it) {
  auto reading = [](std::vector<std::string> args, int moving) {
    TempDir d;
    d.write("hexora.dat", "AB\none\ntwo\nlB\nforty-four\nits second line\n");
    roll_counts = {6, 0, 2, 4, 8, 16};
    Script sc;
    sc.args = std::move(args);
    sc.moving = moving;
    sc.keys = {{Key::on_keyread}, {Key::on_keyread}, {Key::on_keyread}};
    return run_script(sc);
  };
  Outcome by_args = reading({"--moving=coins"}, 0), by_field = reading({}, 1), plain = reading({}, 0);
  ASSERT_EQ(by_args.status, 0);
  EXPECT_EQ(by_args.keyreads, by_field.keyreads) << "--moving=coins is the method of coins";
  EXPECT_NE(by_args.keyreads.size(), plain.keyreads.size()) << "the screens of the moving lines";
  EXPECT_EQ(reading({"--moving=sticks"}, 0).status, 64) << "a usage error, as main() gives it";
}

}  // namespace
