// Where the installed data directory is, from the executable's absolute path.
#include "data_finder.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char *exe, *dir;
};

TEST(InstalledDir, IsShareHexoraBesideTheFolderOfTheExecutable) {
  const Case cases[] = {
      {"/usr/local/bin/hexora", "/usr/local/share/hexora"},
      {"/usr/bin/hexora-window", "/usr/share/hexora"},
      {"/home/me/hexora/build/bin/hexora", "/home/me/hexora/build/share/hexora"},
      {"/opt/a b/bin/hexora", "/opt/a b/share/hexora"},  // a blank in a folder's name
      {"/bin/hexora", "/share/hexora"},                  // bin/ at the root
      {"/hexora", "/share/hexora"},                      // the executable at the root
  };
  for (const Case &c : cases) EXPECT_EQ(data_finder::installed_dir_of(c.exe), c.dir) << c.exe;
}

TEST(InstalledDir, OfThisTestIsBesideItsOwnFolder) {
  std::string dir = data_finder::installed_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_EQ(dir.substr(dir.size() - 13), "/share/hexora");
}

}  // namespace
