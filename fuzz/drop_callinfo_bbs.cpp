// Fuzzes the CALLINFO.BBS drop file.
#include "drop_file_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pr::fuzz::FuzzDropFile("CALLINFO.BBS", data, size);
}
