// Fuzzes the player record's codec: any 504 bytes decode, and a decoded record encodes to
// bytes that decode to the same record (the encoding of a decoded record is a fixed point).
#include "fuzz_world.h"
#include "standings/player_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = pr::fuzz::Bytes(data, size);
  const std::string once = pr::EncodePlayerRecord(pr::DecodePlayerRecord(bytes));
  pr::fuzz::Require(once.size() == pr::kPlayerRecordSize, "a record of the wrong size");
  pr::fuzz::Require(pr::EncodePlayerRecord(pr::DecodePlayerRecord(once)) == once,
                    "a record does not survive encoding");
  return 0;
}
