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
#include <sys/resource.h>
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
  pid_t pid() const { return pid_; }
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
      if (holding_)
        held_ += term_.take_replies();
      else
        type(term_.take_replies());
    }
    return true;
  }
  // The terminal's answers are kept back from now on, until release() sends them.
  void hold() { holding_ = true; }
  void release() {
    holding_ = false;
    type(held_);
    held_.clear();
  }
  // The answers kept back so far, to type some of them.
  const std::string &held() const { return held_; }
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
  // The casting, then the title's steps until it rests, within 20 s.
  bool cast_until_title(const std::string &text = title) {
    cast();
    return until([&] { return title_at_rest(text); }, 20s);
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
  // The exit status, reading on until the program has ended; -1 if it has not by FAILSAFE.
  int ended(std::chrono::milliseconds failsafe = 5s) {
    until([&] { return !running(); }, failsafe);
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
  bool holding_ = false;
  std::string held_;
};

// What a shell run after the program reads of the terminal within a second: a command for
// Consultation's SHELL, whose status is the program's. It writes its own process group's id to
// pgid, and outlives an INT or HUP sent to that group.
const std::string read_after =
    "trap : INT HUP; echo $$ >pgid; \"$0\"; s=$?; stty -icanon min 0 time 10; "
    "dd bs=1 count=200 of=left.txt 2>/dev/null; exit $s";

std::string file_in(const Consultation &c, const char *name) {
  std::string text;
  if (FILE *f = fopen((c.dir() / name).c_str(), "rb")) {
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  return text;
}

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
  EXPECT_EQ(t.attribute_questions(), 1) << "one round, ended by device attributes";
  EXPECT_EQ(t.text(22, 0, 2) + t.text(22, 79, 1), "╔═╗");
  EXPECT_EQ(t.text(24, 0, 2) + t.text(24, 79, 1), "╚═╝");
  expect_one_column_each(t);
  EXPECT_EQ(c.close(), 0);
  EXPECT_FALSE(t.on_alternate_screen());
  EXPECT_TRUE(t.cursor_shown());
  // The probe wrote on the line below the prompt while the user cast, and erased it.
  EXPECT_EQ(t.text(0, 0, 38), "Please press for six times any key... ");
  EXPECT_EQ(t.text(1, 0, 80), std::string(80, ' ')) << "no trace of the probe";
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
  c.type("\x1B[12;40R");  // in the plain form, but of a place no key sends
  c.type("\x1B[0n");
  c.type("\x1B[6;20;10t");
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
    // The line-drawing set and the runs up to the double lines are answered; the title's
    // square, in a later run, is drawn from the line-drawing set.
    {"answers_cut_by_the_terminal", {"-d", "50"}, cut_terminal(100), "C.UTF-8",
     "` КНИГА ПЕРЕМЕН `", "╔═"},
    {"answers_cut_by_the_line", {"-d", "50", "-c", "100"}, {}, "C.UTF-8", "` КНИГА ПЕРЕМЕН `",
     "╔═"},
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

// A stall in the terminal's answers on a fast line: six of them pass, the rest come a second or
// two and a half later. The answers are held back until the fifth key of the casting is typed,
// so the stall holds up no key of it (keys typed into a stall come at once, and the casting
// takes one of them); the sixth comes behind the stalled answers.
class Consultation_stalled : public testing::TestWithParam<const char *> {};

TEST_P(Consultation_stalled, gets_the_screen_of_a_near_terminal) {
  Consultation c({}, "xterm-256color", "C.UTF-8", {"-d", "30", "-p", std::string("6:") + GetParam()});
  c.hold();
  ASSERT_TRUE(c.until([&] { return c.sent().find("Please press") != std::string::npos; }, 5s));
  for (int i = 0; i < 5; i++) {
    c.pump(150ms);
    c.type("x");
  }
  c.release();
  c.type("x");
  ASSERT_TRUE(c.until([&] { return c.title_at_rest(); }, 20s)) << c.terminal().text(20, 0, 80);
  EXPECT_EQ(c.terminal().text(22, 0, 2), "╔═");
  expect_one_column_each(c.terminal());
  EXPECT_EQ(c.terminal().attribute_questions(), 1) << "held through, not asked again";
  EXPECT_EQ(c.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stalls, Consultation_stalled, testing::Values("1000", "2500"),
                         [](const auto &i) { return std::string("ms_") + i.param; });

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

// Ctrl-C once the screen has begun to come on a serial line: the program draws nothing more
// and puts the terminal back. What it handed the kernel before still comes: a pseudo-terminal
// keeps some 4 KB for its reader that no flush of the program's side reaches, and the screen
// fits in it; the title's steps, one each 125 ms for 4 s, stop with the Ctrl-C.
TEST(Consultation_far_away_at_exit, ctrl_c_on_a_serial_line_stops_the_screen_where_it_stands) {
  Consultation c({}, "xterm-256color", "C.UTF-8", {"-r", "960"});
  c.cast();
  ASSERT_TRUE(c.until(
      [&] { return c.terminal().on_alternate_screen() && c.terminal().text(0, 0, 1) != " "; }, 10s));
  c.type("\x03");
  EXPECT_EQ(c.ended(), 128 + SIGINT);
  EXPECT_FALSE(c.title_at_rest()) << "the title moved on after the Ctrl-C";
  EXPECT_FALSE(c.terminal().on_alternate_screen());
  EXPECT_TRUE(c.terminal().cursor_shown());
}

// The probe's rounds go out while the user casts: once they are answered, the sixth key is
// followed by the screen with no question before it, so its first byte comes one round trip
// after the key (the key's way there and the screen's way back). A UTF-8 locale asks in one
// round, the C locale in two (the font's characters only once the terminal has said it reads
// UTF-8).
TEST(Consultation_round_trips, none_from_the_sixth_key_to_the_first_byte_of_the_screen) {
  struct Case {
    const char *locale;
    int rounds;
  } cases[] = {{"C.UTF-8", 1}, {"C", 2}};
  for (const Case &k : cases) {
    Consultation c({}, "xterm-256color", k.locale, {"-d", "400"});
    ASSERT_TRUE(c.until([&] { return c.sent().find("Please press") != std::string::npos; }, 5s));
    for (int i = 0; i < 5; i++) {
      c.pump(150ms);
      c.type("x");
    }
    ASSERT_TRUE(c.until([&] { return c.terminal().attribute_questions() == k.rounds; }, 20s))
        << k.locale << ": " << c.terminal().attribute_questions() << " rounds";
    c.pump(150ms);  // as cast() paces its keys
    size_t before_sixth = c.sent().size();
    c.type("x");
    ASSERT_TRUE(c.until([&] { return c.title_at_rest(); }, 20s))
        << k.locale << ": " << c.terminal().text(20, 0, 80);
    std::string after = c.sent().substr(before_sixth);
    size_t screen = after.find("\x1B[?1049h");
    ASSERT_NE(screen, std::string::npos) << k.locale;
    EXPECT_EQ(after.substr(0, screen), "") << k.locale << ": nothing asked after the sixth key";
    EXPECT_EQ(c.terminal().attribute_questions(), k.rounds) << k.locale;
    EXPECT_EQ(c.close(), 0);
  }
}

// A terminal whose answers take a round trip of 2.5 to 5 s: the probe waits for them, and the
// screen is a near terminal's; its answers are never keys, so the screen stays until the
// closing key, and none of them is left for the shell.
class Consultation_late_answers : public testing::TestWithParam<const char *> {};

TEST_P(Consultation_late_answers, never_close_the_screen) {
  Consultation c({}, "xterm-256color", "C.UTF-8", {"-d", GetParam()}, read_after);
  c.cast();
  // The answers are on the line ahead of the casting's keys, and the screen comes once the
  // sixth key has crossed it.
  ASSERT_TRUE(c.until([&] { return c.title_at_rest() || c.title_at_rest(ascii_title); }, 40s))
      << c.terminal().text(20, 0, 80);
  EXPECT_TRUE(c.title_at_rest()) << "the screen of a near terminal: " << c.terminal().text(20, 0, 80);
  EXPECT_EQ(c.terminal().text(22, 0, 2), "╔═");
  EXPECT_TRUE(c.running()) << "no late answer was taken for the closing key";
  c.type("x");  // the closing key, which has the line's delay to come too
  EXPECT_EQ(c.ended(30s), 0);
  EXPECT_EQ(file_in(c, "left.txt"), "") << "the shell reads nothing of the terminal's answers";
}

INSTANTIATE_TEST_SUITE_P(Round_trips, Consultation_late_answers,
                         testing::Values("2500", "3500", "5000"), [](const auto &i) { return std::string("ms_") + i.param; });

// A terminal that floods the probe with answers and never sends the device attributes that end
// its round: the probe ends by its own deadline, the screen comes while the flood goes on, and
// nothing of the flood is a key.
struct Flood {
  const char *name;
  const char *answer;
};

const Flood floods[] = {
    {"cursor_reports", "\x1B[1;1R"},
    {"window_reports", "\x1B[6;20;10t"},
    {"kitty_answers", "\x1B_Gi=31;OK\x1B\\"},
};

void PrintTo(const Flood &f, std::ostream *os) { *os << f.name; }

class Consultation_flooded : public testing::TestWithParam<Flood> {};

TEST_P(Consultation_flooded, the_screen_comes_while_the_flood_goes_on) {
  FakeTerminal::Options o;
  o.answers = false;
  Consultation c(o, "xterm-256color", "C.UTF-8");
  c.cast();
  std::string chunk;
  for (int i = 0; i < 256; i++) chunk += GetParam().answer;
  bool drawn = c.until(
      [&] {
        c.type(chunk);
        return c.terminal().text(22, 0, 2) == "+=";
      },
      40s);
  ASSERT_TRUE(drawn) << "the screen never came: " << c.terminal().text(22, 0, 80);
  ASSERT_TRUE(c.until([&] { return c.title_at_rest(ascii_title); }, 20s))
      << c.terminal().text(20, 0, 80);
  EXPECT_TRUE(c.running());
  EXPECT_EQ(c.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Consultation_flooded, testing::ValuesIn(floods),
                         [](const auto &i) { return std::string(i.param.name); });

// A kitty terminal is shown the page as an image, unless its cells are so large that the
// image would be absurd: then the characters, and why on standard error.
TEST(Consultation_in_images, cells_of_512_pixels_get_characters_and_a_note) {
  FakeTerminal::Options o;
  o.kitty = true;
  o.cell_report = "\x1B[6;512;512t";
  Consultation c(o, "xterm-256color", "C.UTF-8");
  ASSERT_TRUE(c.cast_until_title()) << c.terminal().text(20, 0, 80);
  EXPECT_EQ(c.terminal().kitty_images(), 0);
  EXPECT_EQ(c.close(), 0);
  EXPECT_NE(c.sent().find("cells of 512x512 pixels make an image larger than"), std::string::npos);
}

// The memory a process has mapped, in KB, as /proc tells it.
long mapped_kb(pid_t pid) {
  FILE *f = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, f))
    if (sscanf(line, "VmSize: %ld kB", &kb) == 1) break;
  fclose(f);
  return kb;
}

// Where the image cannot be made for want of memory, the page comes in characters and the
// reason is said on standard error, never an abort. Cells of 40x80 pixels take pictures of 6.4
// million pixels; once the probe has begun (its questions at the terminal: the program's
// threads are all there), and before it has its answers, the program may map only 4 MB more
// than it has.
TEST(Consultation_in_images, no_memory_for_the_image_gets_characters_and_says_why) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers map memory of their own as they go";
#endif
  FakeTerminal::Options o;
  o.kitty = true;
  o.cell_report = "\x1B[6;80;40t";
  // A fixed threshold puts every large block in a mapping of its own, as the cap needs: the
  // allocator's moving one would take a block freed earlier as room already mapped.
  setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072", 1);
  Consultation c(o, "xterm-256color", "C.UTF-8");
  unsetenv("GLIBC_TUNABLES");
  // The answers wait until the cap is set: the image is made as soon as they come.
  c.hold();
  ASSERT_TRUE(c.until([&] { return c.terminal().attribute_questions() >= 1; }, 10s));
  long kb = mapped_kb(c.pid());
  ASSERT_GT(kb, 0);
  rlimit most{rlim_t(kb + 4096) * 1024, rlim_t(kb + 4096) * 1024};
  ASSERT_EQ(prlimit(c.pid(), RLIMIT_AS, &most, nullptr), 0);
  c.release();
  ASSERT_TRUE(c.cast_until_title()) << c.terminal().text(20, 0, 80);
  EXPECT_EQ(c.terminal().kitty_images(), 0);
  EXPECT_EQ(c.close(), 0);
  EXPECT_NE(c.sent().find("hexora: no memory for the page as an image in cells of 40x80 pixels; "
                          "it is shown in characters"),
            std::string::npos);
}

TEST(Consultation_in_images, cells_of_10x20_pixels_get_the_image) {
  FakeTerminal::Options o;
  o.kitty = true;
  o.cell_report = "\x1B[6;20;10t";
  Consultation c(o, "xterm-256color", "C.UTF-8");
  c.cast();
  ASSERT_TRUE(c.until([&] { return c.terminal().kitty_images() > 0; }, 10s));
  c.type("\x03");  // a closing key would come while the screen is built, and be discarded
  EXPECT_EQ(c.ended(), 128 + SIGINT);
  EXPECT_EQ(c.sent().find("hexora:"), std::string::npos) << "no note of the image";
}

// The end during the probe or once it is over. The answers the probe is owed are its own,
// due a round trip after its questions (or, before any has come, within the first answer's
// bound): the exit asks no status of the terminal and waits for them themselves, so none
// reaches the shell, and the probe asks nothing more; the terminal is put back. The answers
// come behind the end, or the first of them before it and the rest never, or all before it;
// across a distant line and a serial one; by Ctrl-C and by a hang-up.
enum class Answered { behind_the_end, in_part, before_the_end };

struct Ending {
  const char *name;
  std::vector<std::string> line;
  int signal;
  Answered answered;
};

const Ending endings[] = {
    {"ctrl_c_750ms_away", {"-d", "1500"}, SIGINT, Answered::behind_the_end},
    {"ctrl_c_on_a_serial_line", {"-r", "960"}, SIGINT, Answered::behind_the_end},
    {"hang_up_750ms_away", {"-d", "1500"}, SIGHUP, Answered::behind_the_end},
    {"hang_up_on_a_serial_line", {"-r", "960"}, SIGHUP, Answered::behind_the_end},
    {"ctrl_c_750ms_away_answered_in_part", {"-d", "1500"}, SIGINT, Answered::in_part},
    {"ctrl_c_on_a_serial_line_answered_in_part", {"-r", "960"}, SIGINT, Answered::in_part},
    {"hang_up_750ms_away_answered_in_part", {"-d", "1500"}, SIGHUP, Answered::in_part},
    {"ctrl_c_after_the_probe_near", {}, SIGINT, Answered::before_the_end},
    {"ctrl_c_after_the_probe_400ms_away", {"-d", "400"}, SIGINT, Answered::before_the_end},
    {"ctrl_c_after_the_probe_on_a_serial_line", {"-r", "960"}, SIGINT, Answered::before_the_end},
};

void PrintTo(const Ending &e, std::ostream *os) { *os << e.name; }

class Consultation_ended_in_the_probe : public testing::TestWithParam<Ending> {};

TEST_P(Consultation_ended_in_the_probe, stops_it_and_puts_the_terminal_back) {
  const Ending &e = GetParam();
  Consultation c({}, "xterm-256color", "C.UTF-8", e.line, read_after);
  // The probe begins at the prompt; its answers are held back where they come after the end.
  if (e.answered != Answered::before_the_end) c.hold();
  ASSERT_TRUE(c.until([&] { return c.sent().find("Please press") != std::string::npos; }, 5s));
  ASSERT_TRUE(c.until([&] { return c.terminal().attribute_questions() == 1; }, 40s));
  if (e.answered == Answered::in_part) {
    // The first cursor report goes out; the rest of the round's answers never do.
    size_t first = c.held().find('R');
    ASSERT_NE(first, std::string::npos);
    c.type(c.held().substr(0, first + 1));
  }
  if (e.signal == SIGINT) {
    c.type("\x03");
  } else {
    std::string group = file_in(c, "pgid");
    ASSERT_FALSE(group.empty());
    ASSERT_EQ(kill(-std::stoi(group), SIGHUP), 0);
  }
  if (e.answered == Answered::behind_the_end) c.release();
  EXPECT_EQ(c.ended(30s), 128 + e.signal);
  FakeTerminal &t = c.terminal();
  EXPECT_EQ(t.status_questions(), 0) << "the owed answers are the probe's own: no status asked";
  EXPECT_EQ(t.attribute_questions(), 1) << "no round after the end began";
  EXPECT_EQ(c.sent().find("HEXORA"), std::string::npos) << "no screen";
  EXPECT_FALSE(t.on_alternate_screen());
  EXPECT_TRUE(t.cursor_shown());
  EXPECT_EQ(file_in(c, "left.txt"), "") << "the shell reads nothing of the terminal's answers";
}

INSTANTIATE_TEST_SUITE_P(Table, Consultation_ended_in_the_probe, testing::ValuesIn(endings),
                         [](const auto &i) { return std::string(i.param.name); });
