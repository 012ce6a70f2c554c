// The league's files: the score and member records, the league file LEAGUE.PR, the league
// champion IBBS.CHP and the time stamp TIMESTMP.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "platform/files.h"

namespace pr {

inline constexpr size_t kNodeScoreRecordSize = 84;
inline constexpr size_t kMemberRecordSize = 124;

inline constexpr const char* kLeagueFileName = "LEAGUE.PR";
inline constexpr const char* kMasterFileName = "MASTER.PR";
inline constexpr const char* kMemberFileName = "WHOSWHO.DAT";
inline constexpr const char* kLeagueChampionFileName = "IBBS.CHP";
inline constexpr const char* kTimeStampFileName = "TIMESTMP.DAT";

// The node score file of a member: "PR-3.DAT" for member 3.
std::string NodeFileName(int member);
// A member's node file of a month that his BBS has closed, kept under a name of that month
// until it is carried to the merging BBS: "PR-3-4.DAT" for member 3's April.
std::string KeptNodeFileName(int member, int month);

// What the name of a node file says, in any letter case: its member and, for a kept one,
// its month (0 for PR-n.DAT).
struct NodeFileNameParts {
  int member = 0;
  int month = 0;
};
// nullopt for a name that is neither PR-n.DAT nor PR-n-m.DAT exactly (n from 1, m 1-12,
// without leading zeros).
std::optional<NodeFileNameParts> ReadNodeFileName(std::string_view name);

// One player's monthly score in a node file or the master file.
struct NodeScoreRecord {
  int16_t month = 0;       // node files: the month the record was last written
  std::string bbsName;     // 40 characters in the file
  std::string playerName;  // 30
  int64_t score = 0;       // currency: value x 10,000
  int16_t daysPlayed = 0;
  int16_t localRecNo = 0;  // the player's record number on his own BBS
};

// One member BBS of the member file, rebuilt from the league file.
struct MemberRecord {
  std::string memberTag;  // 2 characters
  std::string bbsName;    // 40
  std::string line2;      // 30
  std::string line3;      // 20
  std::string line4;      // 30
};

std::string EncodeNodeScoreRecord(const NodeScoreRecord& record);
// Reads the first 84 bytes; missing bytes of a short record read as zeros. The texts of a
// decoded record have their control bytes blanked (BlankControlBytes).
NodeScoreRecord DecodeNodeScoreRecord(std::string_view bytes);
std::string EncodeMemberRecord(const MemberRecord& record);
MemberRecord DecodeMemberRecord(std::string_view bytes);

// A name as the league compares names: control bytes blanked, blanks trimmed, a-z
// upper-cased.
std::string LeagueKey(std::string_view name);
// The same player of the same BBS.
bool SamePlayer(const NodeScoreRecord& a, const NodeScoreRecord& b);

// Every whole record of a score file's bytes; a partial record at the end is left out.
std::vector<NodeScoreRecord> DecodeScoreRecords(std::string_view bytes);
std::vector<MemberRecord> DecodeMemberRecords(std::string_view bytes);

// One block of the league file: its tag (the tag line's first two characters) and its five
// lines as they came.
struct LeagueMember {
  std::string tag;
  std::array<std::string, 5> lines;
};

// The league file read block by block. A fault says why the file cannot be used; warnings
// point at lines that read oddly but are used as read.
struct LeagueReading {
  std::vector<LeagueMember> members;
  std::vector<std::string> warnings;
  std::optional<std::string> fault;
};

LeagueReading ReadLeagueLines(const std::vector<std::string>& lines);
// The number of the last block holding a line equal to the BBS name (trimmed, upper-cased);
// every line beginning with "#" starts a block. 0 when no block holds it.
int LeagueNumberIn(const std::vector<std::string>& lines, std::string_view bbsNameUpper);
MemberRecord MemberRecordOf(const LeagueMember& member);

// Why a node file's bytes cannot be merged for this member, or nullopt when they can: a name
// holding control bytes is refused as stored. The month of record 1 is checked apart (a node
// file of another month is skipped quietly).
std::optional<std::string> NodeFileFault(std::string_view bytes, const LeagueMember& member);

// The records ordered by score, highest first; equal scores keep their file order.
std::vector<NodeScoreRecord> SortByScore(std::vector<NodeScoreRecord> records);

// The four lines of IBBS.CHP for the best player of a master file.
std::array<std::string, 4> LeagueChampionLines(const NodeScoreRecord& best);

// The BBS name of the configuration as the league compares it.
std::string BbsNameUpper(const Door& door);

// The bytes of a file of the door directory; nullopt when it does not exist.
std::optional<std::string> ReadLeagueBytes(Door& door, const std::string& name, OpenKind kind);
// The lines of a text file of the door directory (shared open in multi-node operation);
// nullopt when it does not exist.
std::optional<std::vector<std::string>> ReadLeagueText(Door& door, const std::string& name,
                                                       OpenKind kind);
// Replaces a text file whole: the lines, each ended by CR LF, are written under a scratch
// name that then takes the file's name, so a reader sees the old file or the new one.
void WriteLeagueTextAnew(Door& door, const std::string& name,
                         const std::vector<std::string>& lines);

}  // namespace pr
