// Fuzzes the league's score records: the bytes as a score file give one record per whole
// 84 bytes, and each decoded record encodes to bytes that decode to the same record.
#include "fuzz_world.h"
#include "league/league_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = pr::fuzz::Bytes(data, size);
  const std::vector<pr::NodeScoreRecord> records = pr::DecodeScoreRecords(bytes);
  pr::fuzz::Require(records.size() == size / pr::kNodeScoreRecordSize,
                    "a score file of the wrong record count");
  std::string file;
  for (const pr::NodeScoreRecord& record : records) {
    const std::string once = pr::EncodeNodeScoreRecord(record);
    pr::fuzz::Require(once.size() == pr::kNodeScoreRecordSize, "a record of the wrong size");
    pr::fuzz::Require(pr::EncodeNodeScoreRecord(pr::DecodeNodeScoreRecord(once)) == once,
                      "a record does not survive encoding");
    file += once;
  }
  pr::fuzz::Require(pr::DecodeScoreRecords(file).size() == records.size(),
                    "an encoded score file reads a different count");
  // A short record reads as if padded with zeros.
  const std::string shortRecord = bytes.substr(0, pr::kNodeScoreRecordSize);
  pr::fuzz::Require(pr::EncodeNodeScoreRecord(pr::DecodeNodeScoreRecord(shortRecord)) ==
                        pr::EncodeNodeScoreRecord(pr::DecodeNodeScoreRecord(
                            shortRecord + std::string(pr::kNodeScoreRecordSize - shortRecord.size(), '\0'))),
                    "a short record reads unlike its zero-padded bytes");
  const std::vector<pr::NodeScoreRecord> sorted = pr::SortByScore(records);
  for (size_t n = 1; n < sorted.size(); ++n)
    pr::fuzz::Require(sorted[n - 1].score >= sorted[n].score, "the scores are not sorted");
  return 0;
}
