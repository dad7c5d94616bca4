// The fuzz targets' back end: no devices; the process exit is thrown.
#pragma once

struct NULL_PC_EXIT {
  int STATUS;
};

// Makes a fresh directory the current one, once; it is removed at a normal exit. The targets
// write each input there as the data file.
void FUZZ_WORKDIR();
