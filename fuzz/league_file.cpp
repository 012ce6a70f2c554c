// Fuzzes the reading of the league file LEAGUE.PR: any text gives members, warnings or a
// fault; every member read is a tag line's block, and its member record survives encoding.
#include "door/text.h"
#include "fuzz_world.h"
#include "league/league_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = pr::SplitLines(pr::fuzz::Bytes(data, size));
  const pr::LeagueReading reading = pr::ReadLeagueLines(lines);
  int tagLines = 0;
  for (const std::string& line : lines) tagLines += !line.empty() && line.front() == '#';
  pr::fuzz::Require(reading.members.size() <= static_cast<size_t>(tagLines),
                    "more members than tag lines");
  for (const pr::LeagueMember& member : reading.members) {
    pr::fuzz::Require(!member.tag.empty() && member.tag.front() == '#',
                      "a member's tag is not a tag line");
    const std::string once = pr::EncodeMemberRecord(pr::MemberRecordOf(member));
    pr::fuzz::Require(pr::EncodeMemberRecord(pr::DecodeMemberRecord(once)) == once,
                      "a member record does not survive encoding");
  }
  for (const pr::LeagueMember& member : reading.members) {
    const int number = pr::LeagueNumberIn(lines, pr::LeagueKey(member.lines[0]));
    pr::fuzz::Require(number >= 0 && number <= tagLines, "a league number outside the file");
  }
  return 0;
}
