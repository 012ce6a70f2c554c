// Fuzzes the member file's records: one record per whole 124 bytes, and each decoded record
// encodes to bytes that decode to the same record.
#include "fuzz_world.h"
#include "league/league_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<pr::MemberRecord> records =
      pr::DecodeMemberRecords(pr::fuzz::Bytes(data, size));
  pr::fuzz::Require(records.size() == size / pr::kMemberRecordSize,
                    "a member file of the wrong record count");
  for (const pr::MemberRecord& record : records) {
    const std::string once = pr::EncodeMemberRecord(record);
    pr::fuzz::Require(once.size() == pr::kMemberRecordSize, "a record of the wrong size");
    pr::fuzz::Require(pr::EncodeMemberRecord(pr::DecodeMemberRecord(once)) == once,
                      "a record does not survive encoding");
  }
  return 0;
}
