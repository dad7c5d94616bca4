// The fuzz targets' back end: no devices; the process exit is thrown.
#pragma once

struct NULL_PC_EXIT {
  int STATUS;
};
