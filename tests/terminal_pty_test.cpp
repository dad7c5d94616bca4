// SPDX-License-Identifier: MIT
// Whole consultations of the terminal back end on a pseudo-terminal whose other side is the
// test terminal: a UTF-8 one, an East Asian one that draws ambiguous characters two columns
// wide, an 8-bit one that reads bytes 80h-9Fh as controls, a VT100 that ignores the alternate
// screen, and one that never answers. Each shows the whole screen in its cells, is sent no
// byte it would read as a control, and is left as the case needs it.
#include "fake_terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string title = "■ КНИГА ПЕРЕМЕН ■";
const std::string ascii_title = "* KH??A ?EPEMEH *";

class Consultation {
public:
  // LINE: the options of a slow line between the terminal and the program (none: no such
  // line). SHELL: a shell command that runs the program, named $0, in place of the program.
  Consultation(FakeTerminal::Options o, const char *term, const char *locale,
               std::vector<std::string> line = {}, const std::string &shell = "")
      : term_(o) {
    std::vector<std::string> args;
    if (!line.empty()) {
      args = {SLOW_LINE_BIN};
      args.insert(args.end(), line.begin(), line.end());
      args.push_back("--");
    }
    if (!shell.empty()) args.insert(args.end(), {"/bin/sh", "-c", shell});
    args.push_back(HEXORA_BIN);
    dir_ = std::filesystem::temp_directory_path() / ("hexora-pty-" + std::to_string(getpid()) +
                                                     "-" + std::to_string(++count_));
    std::filesystem::create_directories(dir_);
    winsize w{};
    w.ws_row = uint16_t(o.height);
    w.ws_col = uint16_t(o.width);
    pid_ = forkpty(&fd_, nullptr, nullptr, &w);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("TERM", term, 1);
      setenv("LC_ALL", locale, 1);
      std::vector<char *> argv;
      for (std::string &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Consultation() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
    std::error_code e;
    std::filesystem::remove_all(dir_, e);
  }

  FakeTerminal &terminal() { return term_; }
  const std::filesystem::path &dir() const { return dir_; }
  const std::string &sent() const { return sent_; }

  // Reads what the program sends for up to MS, answering as the terminal answers.
  void pump(std::chrono::milliseconds ms) {
    until([] { return false; }, ms);
  }
  // Pumps until DONE holds, for at most MS; whether it came to hold.
  bool until(const std::function<bool()> &done, std::chrono::milliseconds ms) {
    auto end = Clock::now() + ms;
    while (!done()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(std::min<long>(left.count(), 20))) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      sent_.append(buf, size_t(n));
      term_.feed(std::string(buf, size_t(n)));
      type(term_.take_replies());
    }
    return true;
  }
  void type(const std::string &s) {
    if (s.empty()) return;
    ASSERT_EQ(write(fd_, s.data(), s.size()), ssize_t(s.size()));
  }
  // The six keys of the casting, once the prompt is there.
  void cast() {
    ASSERT_TRUE(until([&] { return sent_.find("Please press") != std::string::npos; }, 5s));
    for (int i = 0; i < 6; i++) {
      pump(150ms);
      type("x");
    }
  }
  // The title has come to rest in the middle of row 21, as TEXT.
  bool title_at_rest(const std::string &text = title) { return term_.text(20, 32, 17) == text; }
  // The casting, then the title's steps until it rests, within 10 s.
  bool cast_until_title(const std::string &text = title) {
    cast();
    return until([&] { return title_at_rest(text); }, 10s);
  }
  // The closing key; the exit status.
  int close() {
    type("x");
    return ended();
  }
  bool running() {
    if (status_ >= 0) return false;
    int s;
    if (waitpid(pid_, &s, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    return false;
  }
  // The exit status, reading on until the program has ended; -1 if it has not in 5 s.
  int ended() {
    until([&] { return !running(); }, 5s);
    pump(100ms);
    return status_;
  }

private:
  static inline int count_ = 0;
  FakeTerminal term_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = -1;
  std::string sent_;
};

int c1_bytes(const std::string &s) {
  return int(std::count_if(s.begin(), s.end(), [](char c) {
    return uint8_t(c) >= 0x80 && uint8_t(c) < 0xA0;
  }));
}

// Every cell of the 80x25 screen holds one character of one column.
void expect_one_column_each(FakeTerminal &t) {
  for (int r = 0; r < 25; r++)
    for (int c = 0; c < 80; c++) ASSERT_NE(t.cell(r, c), "") << "a wide character at " << r << "," << c;
  EXPECT_EQ(t.scrolls(), 0);
}

TEST(Consultation_on_a_pty, a_utf8_terminal_gets_the_font_in_utf8) {
  Consultation c({}, "xterm-256color", "C.UTF-8");
  ASSERT_TRUE(c.cast_until_title()) << c.terminal().text(20, 0, 80);
  FakeTerminal &t = c.terminal();
  EXPECT_GT(t.cursor_questions(), 1) << "the widths are asked for too";
  EXPECT_LE(t.cursor_questions(), 24) << "in runs, not one character at a time";
  EXPECT_EQ(t.attribute_questions(), 2) << "two rounds, each ended by device attributes";
  EXPECT_EQ(t.text(22, 0, 2) + t.text(22, 79, 1), "╔═╗");
  EXPECT_EQ(t.text(24, 0, 2) + t.text(24, 79, 1), "╚═╝");
  expect_one_column_each(t);
  EXPECT_EQ(c.close(), 0);
  EXPECT_FALSE(t.on_alternate_screen());
  EXPECT_TRUE(t.cursor_shown());
}

// A book named by --book or HEXORA_BOOK wins over the damaged hexora.dat of the current
// directory, and --book over HEXORA_BOOK; without either the current directory's file is read.
// Row 2 of each record names the trigrams in the book's language.
TEST(Consultation_on_a_pty, the_book_by_its_name) {
  struct Case {
    const char *shell, *row2;
    int cells;  // of row2
  } cases[] = {
      {"exec \"$0\" --book ru", "Вверху:", 7},
      {"HEXORA_BOOK=ru exec \"$0\"", "Вверху:", 7},
      {"HEXORA_BOOK=ru exec \"$0\" --book=en", "Above:", 6},
      {"HEXORA_BOOK= exec \"$0\"", "", 0},
  };
  for (const Case &k : cases) {
    std::string shell = std::string("printf 'BS\\r\\n' >hexora.dat && ") + k.shell;
    Consultation c({}, "xterm-256color", "C.UTF-8", {}, shell);
    ASSERT_TRUE(c.cast_until_title()) << k.shell << ": " << c.terminal().text(20, 0, 80);
    FakeTerminal &t = c.terminal();
    if (k.cells) {
      EXPECT_EQ(t.text(1, 0, k.cells), k.row2) << k.shell;
    } else {
      EXPECT_EQ(t.text(0, 0, 13), "■■■ FATAL ■■■") << k.shell << ": the current directory's file";
    }
    EXPECT_EQ(c.close(), 0) << k.shell;
  }
}

TEST(Consultation_on_a_pty, a_utf8_terminal_in_the_c_locale_is_found_out_and_gets_utf8) {
  Consultation c({}, "xterm-256color", "C");
  ASSERT_TRUE(c.cast_until_title()) << c.terminal().text(20, 0, 80);
  EXPECT_EQ(c.terminal().text(22, 0, 2), "╔═");
  EXPECT_EQ(c.close(), 0);
}

TEST(Consultation_on_a_pty, an_ambiguous_wide_terminal_gets_one_column_stand_ins) {
  FakeTerminal::Options o;
  o.wide_ambiguous = true;
  Consultation c(o, "xterm-256color", "C.UTF-8");
  ASSERT_TRUE(c.cast_until_title("* KH??A ?EPEMEH *")) << c.terminal().text(20, 0, 80);
  FakeTerminal &t = c.terminal();
  EXPECT_EQ(t.text(22, 0, 2) + t.text(22, 79, 1), "+=+");
  EXPECT_EQ(t.text(23, 0, 1), "|");
  EXPECT_EQ(t.text(24, 79, 1), "+");
  EXPECT_EQ(t.text(23, 2, 6), "HEXORA") << "the banner's text stays in its columns";
  expect_one_column_each(t);
  EXPECT_EQ(c.close(), 0);
}

TEST(Consultation_on_a_pty, an_8bit_terminal_in_the_c_locale_is_sent_no_control_byte) {
  FakeTerminal::Options o;
  o.utf8 = false;
  o.c1_controls = true;
  Consultation c(o, "xterm-256color", "C");
  ASSERT_TRUE(c.cast_until_title("` KH??A ?EPEMEH `")) << c.terminal().text(20, 0, 80);
  c.pump(500ms);
  EXPECT_TRUE(c.running()) << "the screen stays until the closing key";
  EXPECT_EQ(c1_bytes(c.sent()), 0);
  EXPECT_EQ(c.terminal().cell(22, 1), "acs:q");
  expect_one_column_each(c.terminal());
  EXPECT_EQ(c.close(), 0);
  EXPECT_EQ(c1_bytes(c.sent()), 0) << "nor on the way out";
}

TEST(Consultation_on_a_pty, answers_that_nobody_asked_for_are_not_keys) {
  Consultation c({}, "xterm-256color", "C.UTF-8");
  c.cast();
  // Once the title moves, a device attributes answer and a cursor report come unasked.
  ASSERT_TRUE(c.until([&] { return c.terminal().text(20, 60, 1) == "■"; }, 10s));
  c.type("\x1B[?64;1;2;6;9;15;16;17;18;21;22;28c");
  c.type("\x1B[?12;40R");
  c.type("\x1B[0n");
  ASSERT_TRUE(c.until([&] { return c.title_at_rest(); }, 10s))
      << "the title stopped at " << c.terminal().text(20, 0, 80);
  EXPECT_TRUE(c.running());
  EXPECT_EQ(c.close(), 0);
}

TEST(Consultation_on_a_pty, a_vt100_without_alternate_screen_gets_line_drawing_and_is_left_blank) {
  FakeTerminal::Options o;
  o.utf8 = false;
  o.alternate_screen = false;
  Consultation c(o, "vt100", "C");
  ASSERT_TRUE(c.cast_until_title("` KH??A ?EPEMEH `")) << c.terminal().text(20, 0, 80);
  c.pump(300ms);
  FakeTerminal &t = c.terminal();
  EXPECT_EQ(t.cell(22, 0), "acs:l");
  EXPECT_EQ(t.cell(22, 1), "acs:q");
  EXPECT_EQ(t.cell(24, 0), "acs:m");
  EXPECT_EQ(t.cursor_row(), 21) << "the cursor, which vt100 cannot hide, waits on row 22";
  EXPECT_EQ(t.cursor_col(), 0);
  EXPECT_EQ(c.close(), 0);
  EXPECT_TRUE(t.blank()) << "nothing of the screen is left over the shell's";
}

// pcansi's line-drawing set is a PC code page's bytes, which a terminal that is no PC console
// shows as letters of its own set: ASCII look-alikes instead, and the bottom-right corner, which
// neither margins nor an insert of a character can reach there, by an inserted line.
TEST(Consultation_on_a_pty, pcansi_off_a_pc_console_gets_ascii_and_its_last_corner) {
  FakeTerminal::Options o;
  o.utf8 = false;
  Consultation c(o, "pcansi", "C");
  ASSERT_TRUE(c.cast_until_title(ascii_title)) << c.terminal().text(20, 0, 80);
  FakeTerminal &t = c.terminal();
  EXPECT_EQ(t.text(22, 0, 2) + t.text(22, 79, 1), "+=+");
  EXPECT_EQ(t.text(24, 0, 2) + t.text(24, 79, 1), "+=+");
  EXPECT_EQ(t.text(23, 2, 6), "HEXORA");
  std::string screen = c.sent().substr(c.sent().rfind("\x1B[c"));  // after the probe's test
  for (char b : screen) EXPECT_LT(uint8_t(b), 0x80) << "no byte of another set";
  expect_one_column_each(t);
  EXPECT_EQ(c.close(), 0);
}

TEST(Consultation_on_a_pty, shift_f3_casts_as_any_key) {
  Consultation c({}, "xterm-256color", "C.UTF-8");
  ASSERT_TRUE(c.until([&] { return c.sent().find("Please press") != std::string::npos; }, 5s));
  for (int i = 0; i < 6; i++) {
    c.pump(150ms);
    c.type("\x1B[1;2R");  // the shape of a cursor report, with none owed
  }
  ASSERT_TRUE(c.until([&] { return c.title_at_rest(); }, 10s)) << c.terminal().text(20, 0, 80);
  c.type("\x1B[1;5R");  // Ctrl-F3 closes the screen
  EXPECT_EQ(c.ended(), 0);
}

TEST(Consultation_on_a_pty, a_terminal_that_never_answers_gets_ascii_alone) {
  FakeTerminal::Options o;
  o.utf8 = false;
  o.answers = false;
  o.c1_controls = true;
  Consultation c(o, "xterm-256color", "C");
  ASSERT_TRUE(c.cast_until_title("* KH??A ?EPEMEH *")) << c.terminal().text(20, 0, 80);
  EXPECT_EQ(c.terminal().text(22, 0, 2), "+=");
  EXPECT_EQ(c1_bytes(c.sent()), 0);
  EXPECT_EQ(c.close(), 0);
}

}  // namespace

// Consultations across a slow line: a distant terminal, one that sends its bytes one at a time,
// a serial line of 9600 baud, a terminal that answers only part of the questions. Each is
// judged as it would be near: the screen in the characters it shows, in one column each.
struct Far {
  const char *name;
  std::vector<std::string> line;
  FakeTerminal::Options terminal;
  const char *locale;
  const char *title;
  const char *frame;  // the first two cells of row 23
};

FakeTerminal::Options wide_terminal() {
  FakeTerminal::Options o;
  o.wide_ambiguous = true;
  return o;
}
FakeTerminal::Options xterm_terminal() {
  FakeTerminal::Options o;
  o.private_reports = true;
  return o;
}
FakeTerminal::Options cut_terminal(int limit) {
  FakeTerminal::Options o;
  o.answer_limit = limit;
  return o;
}
FakeTerminal::Options silent_terminal() {
  FakeTerminal::Options o;
  o.answers = false;
  return o;
}

const Far far_cases[] = {
    {"ocean_jitter_run_1", {"-d", "100", "-j", "20"}, {}, "C.UTF-8", title.c_str(), "╔═"},
    {"ocean_jitter_run_2", {"-d", "100", "-j", "20"}, {}, "C.UTF-8", title.c_str(), "╔═"},
    {"ocean_jitter_run_3", {"-d", "100", "-j", "20"}, {}, "C.UTF-8", title.c_str(), "╔═"},
    {"far_400ms", {"-d", "400"}, {}, "C.UTF-8", title.c_str(), "╔═"},
    {"bytes_one_at_a_time", {"-d", "150", "-s"}, {}, "C.UTF-8", title.c_str(), "╔═"},
    {"serial_9600_baud", {"-r", "960"}, {}, "C.UTF-8", title.c_str(), "╔═"},
    {"private_reports_150ms", {"-d", "150"}, xterm_terminal(), "C.UTF-8", title.c_str(), "╔═"},
    {"ambiguous_wide_150ms", {"-d", "150"}, wide_terminal(), "C.UTF-8", ascii_title.c_str(), "+="},
    {"c_locale_150ms", {"-d", "150"}, {}, "C", title.c_str(), "╔═"},
    {"answers_cut_by_the_terminal", {"-d", "50"}, cut_terminal(100), "C.UTF-8",
     "* КНИГА ПЕРЕМЕН *", "+="},
    {"answers_cut_by_the_line", {"-d", "50", "-c", "100"}, {}, "C.UTF-8", "* КНИГА ПЕРЕМЕН *",
     "+="},
    {"never_answers_150ms", {"-d", "150"}, silent_terminal(), "C.UTF-8", ascii_title.c_str(),
     "+="},
};

void PrintTo(const Far &f, std::ostream *os) { *os << f.name; }

class Consultation_far_away : public testing::TestWithParam<Far> {};

TEST_P(Consultation_far_away, shows_what_the_terminal_draws_in_one_column_each) {
  const Far &f = GetParam();
  Consultation c(f.terminal, "xterm-256color", f.locale, f.line);
  ASSERT_TRUE(c.cast_until_title(f.title)) << c.terminal().text(20, 0, 80);
  FakeTerminal &t = c.terminal();
  EXPECT_EQ(t.text(22, 0, 2), f.frame);
  expect_one_column_each(t);
  EXPECT_LE(t.attribute_questions(), 3) << "a few rounds of questions";
  EXPECT_LE(t.cursor_questions(), 60);
  EXPECT_EQ(c.close(), 0);
  EXPECT_FALSE(t.on_alternate_screen());
}

INSTANTIATE_TEST_SUITE_P(Table, Consultation_far_away, testing::ValuesIn(far_cases),
                         [](const auto &i) { return std::string(i.param.name); });

// What the terminal sends after the program has ended is left for the shell: here, read.
TEST(Consultation_far_away_at_exit, leaves_no_answer_for_the_shell) {
  const std::string shell =
      "\"$0\"; s=$?; stty -icanon min 0 time 10; dd bs=1 count=200 of=left.txt 2>/dev/null; "
      "exit $s";
  Consultation c({}, "xterm-256color", "C.UTF-8", {"-d", "400", "-j", "50"}, shell);
  c.cast();
  // The closing key as soon as the screen shows, while the title has only begun to move.
  ASSERT_TRUE(c.until([&] { return c.terminal().text(22, 0, 2) == "╔═"; }, 10s));
  c.type("x");
  EXPECT_EQ(c.ended(), 0);
  std::string left;
  if (FILE *f = fopen((c.dir() / "left.txt").c_str(), "rb")) {
    char buf[256];
    left.assign(buf, fread(buf, 1, sizeof buf, f));
    fclose(f);
  }
  EXPECT_EQ(left, "") << "the shell reads nothing of the terminal's answers";
}

TEST(Consultation_far_away_at_exit, ctrl_c_on_a_serial_line_drops_the_screen_still_queued) {
  Consultation c({}, "xterm-256color", "C.UTF-8", {"-r", "960"});
  c.cast();
  // Once the screen has begun to come, long before all of it has.
  ASSERT_TRUE(c.until([&] { return c.terminal().text(0, 0, 1) != " "; }, 10s));
  size_t before = c.sent().size();
  c.type("\x03");
  EXPECT_EQ(c.ended(), 128 + SIGINT);
  EXPECT_LT(c.sent().size() - before, 400u) << "what was queued is dropped";
  EXPECT_FALSE(c.terminal().on_alternate_screen());
  EXPECT_TRUE(c.terminal().cursor_shown());
  EXPECT_EQ(c.sent().find("╔"), std::string::npos) << "the banner, still queued, never came";
}
