// The command line of the programs.
#include "options.h"

#include <string_view>

namespace options {

Options parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc && argv[i]; i++) {
    std::string_view a = argv[i];
    if (a == "--moving" || a == "--moving=coins")
      o.moving = 1;
    else if (a == "--moving=yarrow")
      o.moving = 2;
  }
  return o;
}

}  // namespace options
