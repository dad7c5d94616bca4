// SPDX-License-Identifier: MIT
// The command line of the programs (hexora, hexora-window, the page's module), read in one
// place before any back end starts: what a run asks for, or the help, the version, or the
// usage error that ends it before anything is shown.
#pragma once

#include <string>
#include <string_view>

namespace options {

// The statuses of the runs that end here. 64 is EX_USAGE of <sysexits.h>: 2 is the status of
// a screen that cannot open, so a usage error has one of its own.
constexpr int usage_status = 64;
constexpr int output_status = 74;  // EX_IOERR: the help or the version could not be written

// What a run asks for; `moving` takes the values of PC_MOVING (pc.h).
struct Options {
  enum Action { run, help, version, usage_error } action = run;
  int moving = 0;    // 0: the first hexagram alone; 1: three coins; 2: yarrow stalks
  std::string book;  // --book's name, else HEXORA_BOOK's; "" for the data file's search
  std::string error; // for usage_error: the line for standard error, without the program's name
};

// -h and --help, --version, --moving[=coins|yarrow], --book NAME or --book=NAME; the last
// --moving and the last --book count. ENV_BOOK is HEXORA_BOOK (nullptr or "" when unset), which
// a --book overrides. Anything else is a usage error: the first one found is told.
Options parse(int argc, char **argv, const char *env_book = nullptr);

// The program's name as the messages give it: the last part of ARGV0, "hexora" without one.
std::string program_name(const char *argv0);
// The text of --help and of --version, for PROGRAM.
std::string usage(std::string_view program);
std::string version(std::string_view program);

}  // namespace options
