// Fuzzes the SFDOORS.DAT drop file.
#include "drop_file_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pr::fuzz::FuzzDropFile("SFDOORS.DAT", data, size);
}
