// SPDX-License-Identifier: MIT
// Tests of terminfo capabilities as the terminal back end uses them: which ones it may fill
// with numbers, what the filling gives, and padding removed.
#include "capability.h"

#include <gtest/gtest.h>

// One table of capabilities drives the first two tests: each row's verdict is compared with its
// flag, and the rows flagged false must also fill to an empty string. The other tests compare
// exact output for chosen numbers, for a string with a NUL inside and for padding.
struct Row {
  const char *name;
  const char *cap;
  bool numbers_only;
};

const Row rows[] = {
    {"xterm cursor address", "\x1b[%i%p1%d;%p2%dH", true},
    {"two-digit address", "\x1b=%p1%' '%+%c%p2%' '%+%c", true},
    {"padded width with colon", "\x1b[%p1%:-3d;%p2%03xH", true},
    {"conditional and constants", "%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;", true},
    {"variables", "%p1%Pa%ga%d%gZ%PZ", true},
    {"a literal percent", "100%%", true},
    {"no directive at all", "\x1b[H\x1b[2J", true},
    {"string parameter", "\x1b[%p1%s;%p2%sH", false},
    {"string with a width", "%p1%10s", false},
    {"string with flags", "%p1%:-10s", false},
    {"length of a string", "%p1%l%d", false},
    {"a lone percent at the end", "\x1b[%", false},
    {"unknown directive", "%p1%z", false},
    {"parameter 0", "%p0%d", false},
    {"parameter without a number", "%p", false},
    {"variable that is no letter", "%P1", false},
    {"character constant cut short", "%'a", false},
    {"constant without its brace", "%{12%d", false},
    {"width too wide to allocate", "%p1%99999d", false},
};

TEST(Capability, takes_only_numbers_when_no_directive_takes_a_string) {
  for (const Row &r : rows)
    EXPECT_EQ(capability::takes_only_numbers(r.cap), r.numbers_only) << r.name << ": " << r.cap;
}

TEST(Capability, a_capability_that_takes_strings_fills_to_nothing) {
  for (const Row &r : rows) {
    if (r.numbers_only) continue;
    EXPECT_EQ(capability::with_numbers(r.cap, 4, 9), "") << r.name;
  }
}

TEST(Capability, numbers_fill_the_parameters) {
  // %i adds one to both parameters before they are printed, so the zero-based 4 and 9 come out as
  // 5 and 10.
  EXPECT_EQ(capability::with_numbers("\x1b[%i%p1%d;%p2%dH", 4, 9), "\x1b[5;10H");
  // The second parameter is printed first: 7 left-justified in three columns, then 26 as three
  // hexadecimal digits, 01a. The colon keeps the minus from being read as the subtraction
  // operator.
  EXPECT_EQ(capability::with_numbers("%p2%:-3d|%p1%03x", 26, 7), "7  |01a");
  EXPECT_EQ(capability::with_numbers("\x1b[%p1%d@", 1), "\x1b[1@");
  // 3 is below 8, so the %t branch writes a literal 3 and then the parameter.
  EXPECT_EQ(capability::with_numbers("%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;", 3, 0), "33");
  // 12 is not below 8, so the %e branch writes 9 and then 12 - 8 = 4.
  EXPECT_EQ(capability::with_numbers("%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;", 12, 0), "94");
}

TEST(Capability, a_nul_inside_counts_as_missing) {
  // The explicit length of 14 carries the NUL and the text after it into the string; without it
  // the constructor would stop at the NUL and leave a capability that fills normally.
  EXPECT_EQ(capability::with_numbers(std::string("\x1b[%p1%dH\0%p1%s", 14), 1, 2), "");
}

TEST(Capability, padding_is_removed_wherever_it_stands) {
  EXPECT_EQ(capability::without_padding("$<5>\x1b[H$<2*/>\x1b[2J$<50>"), "\x1b[H\x1b[2J");
  // A dollar sign alone, or a "$<" that is never closed, is ordinary text and stays.
  EXPECT_EQ(capability::without_padding("cost $ and $<unclosed"), "cost $ and $<unclosed");
  EXPECT_EQ(capability::without_padding(nullptr), "");
  EXPECT_EQ(capability::with_numbers("\x1b[%p1%d@$<5>", 2), "\x1b[2@");
}
