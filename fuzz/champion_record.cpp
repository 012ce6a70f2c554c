// Fuzzes the champions record's codec: any bytes decode, and a decoded record encodes to
// bytes that decode to the same record (the encoding of a decoded record is a fixed point).
#include "fuzz_world.h"
#include "standings/champions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string once = pr::EncodeChampionRecord(pr::DecodeChampionRecord(pr::fuzz::Bytes(data, size)));
  pr::fuzz::Require(once.size() == pr::kChampionRecordSize, "a record of the wrong size");
  pr::fuzz::Require(pr::EncodeChampionRecord(pr::DecodeChampionRecord(once)) == once,
                    "a record does not survive encoding");
  return 0;
}
