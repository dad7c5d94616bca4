// The command line of the programs (hexora, hexora-window, the page's module), read in one
// place before the program starts. Only --moving is known; any other argument is passed over,
// as the programs have always passed over their arguments.
#pragma once

namespace options {

// What a run asks for; `moving` takes the values of PC_MOVING (pc.h).
struct Options {
  int moving = 0;  // 0: the first hexagram alone; 1: three coins; 2: yarrow stalks
};

// --moving gives three coins, --moving=coins and --moving=yarrow name the method; the last
// one given counts. A --moving= with another value is an unknown argument.
Options parse(int argc, char **argv);

}  // namespace options
