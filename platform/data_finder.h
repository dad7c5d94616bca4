// SPDX-License-Identifier: MIT
// Where the data file is found: in the current directory first, in any letter case (HEXORA.DAT
// from a DOS disk), then in the installed data directory, found from the executable's place. Used by the
// machine's file open and by `hexora-dat show`, so both find the same file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace data_finder {

// The books' folder of this executable, where the install put them ("" when that is unknown):
// share/hexora beside its bin/ by default, share/games/hexora beside games/ as Debian's games
// have it. The build tree has the installed shape, so the same relative place holds there.
std::string installed_dir();
// The folder FROM_BIN (relative, e.g. "../share/hexora") from the folder that holds the
// executable EXE, an absolute path.
std::string installed_dir_of(const std::string &exe, const std::string &from_bin);

// The folders looked in, in order: the current directory, then INSTALLED unless it is "".
std::vector<std::string> folders(const std::string &installed);

// A file of that name in FOLDER, in any letter case: the exact name wins, then the first match
// in name order, so the choice does not depend on the disk. Any entry of the name counts, one
// that cannot be opened too (a dangling link, a loop, no permission). "" when there is none.
std::string find_in(const std::string &folder, const std::string &name);

// The first of folders(INSTALLED) that holds the file, as find_in gives it; "" when none does.
std::string find(const std::string &name, const std::string &installed);

// The data file of a book named on the command line: "en" and "ru" are the shipped books in
// INSTALLED (hexora.dat and ru/hexora.dat), any other name a data file by its path. "" when it
// is not a regular file that can be opened, and WHY says why.
std::string named_book(const std::string &name, const std::string &installed, std::string &why);

// The line file beside the data file PATH, as hexora-dat packs it: its name with .lin for .dat
// (.LIN for .DAT), or .lin added; "" for standard input, "-".
std::string line_file_beside(const std::string &path);

// A name as a message shows it: each byte that is a control character (C0, DEL, C1) or no part
// of well-formed UTF-8 escaped as ls -b escapes it (\n, \033, \377), and a backslash doubled,
// so that no name sends the terminal a sequence.
std::string shown(std::string_view name);

}  // namespace data_finder
