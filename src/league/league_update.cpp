#include "league/league_update.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "door/file_operation.h"
#include "league/league_files.h"
#include "league/league_log.h"
#include "league/league_merge.h"
#include "standings/player_file.h"
#include "term/formatting.h"
#include "term/output.h"

namespace pr {

namespace {

constexpr std::array<const char*, 9> kNotActiveLines = {
    "",
    "",
    "PIP-RUSH IBBS command not available at this time.",
    "",
    "The Pip-Rush InterBBS Feature is not active because",
    "",
    "the LEAGUE.PR file was not found.  See the INTERBBS.TXT file",
    "",
    "for details on running a Pip-Rush InterBBS game.",
};

// Run from an event with no terminal, the lines go where the host keeps the door's messages.
void PrintLine(Door& door, const std::string& text) {
  PutText(door, text, kHere, Colour{7, 0}, LineEnd::kNewLine);
  if (text.find_first_not_of(' ') != std::string::npos) door.os.console.Notice(text);
}

// What the sysop must see: on the screen in two lines that fit it, in the log in one.
void Report(Door& door, const std::string& headline, const std::string& detail) {
  PrintLine(door, headline);
  PrintLine(door, "  " + detail + ".");
  WriteLeagueLog(door, headline + " " + detail + ".");
}

void RebuildMemberFile(Door& door, const std::vector<LeagueMember>& members) {
  // Written in place: records of former members beyond the league's end stay.
  FileOperation(door, [&] {
    auto file = door.os.files.Open(kMemberFileName, OpenMode::kReadWrite, OpenKind::kExclusive,
                                   door.config.multiNode);
    for (size_t n = 0; n < members.size(); ++n)
      file->WriteAt(static_cast<int64_t>(n * kMemberRecordSize),
                    EncodeMemberRecord(MemberRecordOf(members[n])));
  });
}

// The records of every node file merged, in order, into the master file, which is read once
// and written once. It is held from the read to the write, so that two runs never both append
// the same player; run again after a conflict, it gives the same file.
void MergeIntoMaster(Door& door, const std::string& nodeRecords) {
  FileOperation(door, [&] {
    auto master = door.os.files.Open(kMasterFileName, OpenMode::kReadWrite, OpenKind::kExclusive,
                                     door.config.multiNode);
    // The merged file is never shorter than the file read, so one write replaces it whole.
    master->WriteAt(0, MergeScoreRecords(master->ReadAll(), nodeRecords));
  });
}

// Why a node file is longer than any member's can be: one record for each player of a BBS.
std::optional<std::string> LengthFault(std::string_view bytes) {
  const size_t records = bytes.size() / kNodeScoreRecordSize;
  if (records <= static_cast<size_t>(kMostPlayers)) return std::nullopt;
  return "it holds " + FormatThousands(std::to_string(records)) +
         " records, more than a BBS has players (" +
         FormatThousands(std::to_string(kMostPlayers)) + ")";
}

// Adds member n's node file to the records to merge when it is there, whole and of this
// month. Returns whether it was added.
bool GatherNodeFile(Door& door, int n, const LeagueMember& member, int month,
                    std::string& nodeRecords) {
  const std::string name = NodeFileName(n);
  const std::optional<std::string> bytes = ReadLeagueBytes(door, name, OpenKind::kShared);
  if (!bytes) return false;
  // A node file left from another month is not merged.
  if (bytes->size() >= 2 && DecodeNodeScoreRecord(*bytes).month != month) return false;
  std::optional<std::string> fault = LengthFault(*bytes);
  if (!fault) fault = NodeFileFault(*bytes, member);
  if (fault) {
    Report(door, name + " is damaged and was not merged:", *fault);
    return false;
  }
  PrintLine(door, "Processing " + name);
  nodeRecords += *bytes;
  return true;
}

}  // namespace

void RunLeagueUpdate(Door& door) {
  ClearScreen(door);
  const auto leagueLines = ReadLeagueText(door, kLeagueFileName, OpenKind::kShared);
  if (!leagueLines) {
    for (const char* line : kNotActiveLines) PrintLine(door, line);
    return;
  }
  const LeagueReading league = ReadLeagueLines(*leagueLines);
  for (const std::string& warning : league.warnings)
    Report(door, "LEAGUE.PR is read as it stands, but:", warning);
  if (league.fault) {
    Report(door, "LEAGUE.PR is damaged: the league files were not changed.", *league.fault);
    return;
  }
  RebuildMemberFile(door, league.members);

  const LocalTime now = door.os.clock.Now();
  bool merged = false;
  std::string nodeRecords;
  for (size_t n = 1; n <= league.members.size(); ++n) {
    if (GatherNodeFile(door, static_cast<int>(n), league.members[n - 1], now.month, nodeRecords))
      merged = true;
  }
  if (!merged) {
    PrintLine(door, " ");
    PrintLine(door, " ");
    PrintLine(door, "There were no Node Files to process");
    PrintLine(door, "The Master Score File was Not Updated");
    return;
  }
  MergeIntoMaster(door, nodeRecords);
  PrintLine(door, " ");
  PrintLine(door, "Master Score File Updated.");
  WriteLeagueTextAnew(door, kTimeStampFileName,
                      {DateText(now) + " " + TimeHms(WholeSecond(now.secondOfDay))});
}

}  // namespace pr
