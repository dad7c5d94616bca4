// Where the data file is found: in the current directory first, in any letter case (HEXORA.DAT
// from a DOS disk), then in the installed data directory beside the executable. Used by the
// machine's file open and by `hexora-dat show`, so both find the same file.
#pragma once

#include <string>
#include <vector>

namespace data_finder {

// share/hexora beside the bin/ that holds this executable; "" when that is unknown.
std::string installed_dir();

// The folders looked in, in order: the current directory, then INSTALLED unless it is "".
std::vector<std::string> folders(const std::string &installed);

// A file of that name in FOLDER, in any letter case: the exact name wins, then the first match
// in name order, so the choice does not depend on the disk. "" when there is none.
std::string find_in(const std::string &folder, const std::string &name);

// The first of folders(INSTALLED) that holds the file, as find_in gives it; "" when none does.
std::string find(const std::string &name, const std::string &installed);

}  // namespace data_finder
