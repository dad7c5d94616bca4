// SPDX-License-Identifier: MIT
// The machine's notes for standard error: added from any thread while the exit writes them out
// on another, each written once and whole, in the order each thread added its own.
#include "machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Standard error into a file for the test's length; what was written there.
class CapturedStderr {
public:
  // The saved copy of descriptor 2 has to be taken before dup2 replaces it, or the destructor
  // would have nothing to put back.
  CapturedStderr() : file(tmpfile()), saved(dup(STDERR_FILENO)) {
    dup2(fileno(file), STDERR_FILENO);
  }
  ~CapturedStderr() {
    dup2(saved, STDERR_FILENO);
    close(saved);
    fclose(file);
  }
  std::string text() {
    std::string out;
    char buf[4096];
    size_t n;
    // Descriptor 2 is a duplicate of the file's own, so both share one position, which stands at
    // the end after a write. Without the rewind the read would find nothing.
    rewind(file);
    while ((n = fread(buf, 1, sizeof buf, file)) > 0) out.append(buf, n);
    return out;
  }

private:
  FILE *file;
  int saved;
};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(Notes, from_many_threads_while_written_out_each_comes_once_whole_and_in_order) {
  PC_RESET(3);
  CapturedStderr err;
  constexpr int threads = 4, each = 300;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    while (!done) PC_WRITE_NOTES();
  });
  std::vector<std::thread> noters;
  for (int t = 0; t < threads; t++)
    noters.emplace_back([t] {
      for (int n = 0; n < each; n++) PC_NOTE("note " + std::to_string(t) + " " + std::to_string(n));
    });
  // The order matters: the writer runs until the last noter has ended, so notes are added and
  // written out at the same time for the whole run.
  for (auto &n : noters) n.join();
  done = true;
  writer.join();
  // The writer may see done right after a pass that missed the latest notes; this call writes what
  // is left.
  PC_WRITE_NOTES();

  std::vector<int> next(threads, 0);
  std::vector<std::string> lines = lines_of(err.text());
  for (const std::string &line : lines) {
    int t = -1, n = -1;
    ASSERT_EQ(sscanf(line.c_str(), "note %d %d", &t, &n), 2) << "a broken note: " << line;
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    EXPECT_EQ(n, next[t]) << "thread " << t << "'s notes out of order or twice";
    // Taken from n, not counted up, so one lost note fails once: with 5 missing, 6 fails and 7 is
    // then expected.
    next[t] = n + 1;
  }
  // Notes lost from the end of a thread's run leave no gap for the loop to see; only the total of
  // 1200 shows them.
  EXPECT_EQ(lines.size(), size_t(threads * each));
}

TEST(Notes, the_exit_writes_them_once_however_often_it_runs) {
  PC_RESET(3);
  CapturedStderr err;
  PC_NOTE("hexora: first");
  PC_RESTORE();
  PC_NOTE("hexora: second");
  PC_RESTORE();
  PC_RESTORE();
  EXPECT_EQ(err.text(), "hexora: first\nhexora: second\n");
}

TEST(Notes, one_too_long_for_the_room_is_dropped_and_the_others_kept) {
  PC_RESET(3);
  CapturedStderr err;
  PC_NOTE("hexora: before");
  PC_NOTE(std::string(1 << 20, 'x'));
  PC_NOTE("hexora: after");
  PC_WRITE_NOTES();
  EXPECT_EQ(err.text(), "hexora: before\nhexora: after\n");
}
