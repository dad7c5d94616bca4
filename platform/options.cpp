// SPDX-License-Identifier: MIT
// The command line of the programs.
#include "options.h"

#include "data_finder.h"

#ifndef HEXORA_VERSION
// The fallback when the build defines no version. It has to be a string literal, because version()
// joins it to the literals beside it at compile time.
#define HEXORA_VERSION "unknown"
#endif

namespace options {

namespace {

// Starts from a fresh Options, so a book or a moving choice read before the error is dropped. WHY
// ends without a full stop, since the caller's message adds one.
Options wrong(std::string why) {
  Options o;
  o.action = Options::usage_error;
  o.error = std::move(why);
  return o;
}

std::string quoted(std::string_view arg) { return "'" + data_finder::shown(arg) + "'"; }

}  // namespace

Options parse(int argc, char **argv, const char *env_book) {
  Options o;
  // Taken first, so that a --book met in the loop simply overwrites it.
  if (env_book) o.book = env_book;
  bool asked_help = false, asked_version = false;
  for (int i = 1; i < argc && argv[i]; i++) {
    std::string_view a = argv[i];
    if (a == "-h" || a == "--help") {
      // Only noted here: the later arguments are still checked, so "--help --bogus" ends as a
      // usage error and not as the help.
      asked_help = true;
    } else if (a == "--version") {
      asked_version = true;
    } else if (a == "--moving" || a == "--moving=coins") {
      // The bare form never takes the next word: in "--moving yarrow" this sets 1, and "yarrow" is
      // then refused as an unexpected argument.
      o.moving = 1;
    } else if (a == "--moving=yarrow") {
      o.moving = 2;
    } else if (a.starts_with("--moving=")) {
      return wrong("--moving takes coins or yarrow, not " + quoted(a.substr(9)));
    } else if (a == "--book" || a.starts_with("--book=")) {
      std::string_view name;
      if (a == "--book") {
        if (i + 1 >= argc || !argv[i + 1]) return wrong("--book needs a book: en, ru or a data file");
        // The next word is the name whatever it looks like, so "--book --help" asks for a book
        // called "--help"; the increment keeps the loop from reading it again as an option.
        name = argv[++i];
      } else {
        name = a.substr(7);
      }
      // An empty name is refused because an empty book means the data file's search to the caller;
      // an empty HEXORA_BOOK does pass, and means just that.
      if (name.empty()) return wrong("--book needs a book: en, ru or a data file");
      o.book = name;
    } else if (a.starts_with("-")) {
      return wrong("unknown option " + quoted(a));
    } else {
      return wrong("unexpected argument " + quoted(a));
    }
  }
  // Help wins over the version when both are asked for, in either order.
  if (asked_help) o.action = Options::help;
  else if (asked_version) o.action = Options::version;
  return o;
}

std::string program_name(const char *argv0) {
  std::string_view name = argv0 ? argv0 : "";
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept. A name
  // that ends in a slash leaves nothing and gets the default below.
  name = name.substr(name.rfind('/') + 1);
  return name.empty() ? "hexora" : std::string(name);
}

std::string usage(std::string_view program) {
  std::string p(program);
  return "Usage: " + p + " [--moving[=coins|yarrow]] [--book en|ru|FILE]\n"
         "Consults the Book of Changes: press any key six times, and the hexagram they cast\n"
         "is shown with its interpretation.\n"
         "\n"
         "  --moving[=coins|yarrow]  the whole reading: the moving lines, by three coins\n"
         "                           (the default) or by yarrow stalks, and the hexagram they\n"
         "                           lead to\n"
         "  --book en|ru|FILE        the English or the Russian book, or the data file FILE,\n"
         "                           in place of the hexora.dat of the current directory\n"
         "  -h, --help               this text\n"
         "  --version                the version and the licence\n"
         "\n"
         "HEXORA_BOOK names a book as --book does; HEXORA_GRAPHICS=text, sixel or kitty forces\n"
         "the terminal's characters or an image protocol. Exit status: 0 after a consultation,\n"
         "2 without a screen (the hexagram's number is printed), 3 when the data file cannot be\n"
         "opened or read, 4 when the keyboard input ended, 64 for a wrong command line.\n"
         "The manual: man 6 hexora\n";
}

std::string version(std::string_view program) {
  return std::string(program) + " (Hexora) " HEXORA_VERSION "\n"
         "Copyright 2026 the Hexora developers.\n"
         "Free software under the MIT licence (the file LICENSE, installed as\n"
         "share/doc/hexora/LICENSE): you may use, copy, change and give it away.\n";
}

}  // namespace options
