#include "league/league_update.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/file_operation.h"
#include "league/league_files.h"
#include "league/league_log.h"
#include "league/league_merge.h"
#include "league/league_month_end.h"
#include "term/line/output.h"
#include "term/screens/formatting.h"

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

// The records of every node file merged, in order, into the master file named (MASTER.PR or
// a month's archive), which is read once and written once. It is held from the read to the
// write, so that two runs never both append the same player; run again after a conflict, it
// gives the same file.
void MergeIntoMaster(Door& door, const std::string& masterName, const std::string& nodeRecords) {
  FileOperation(door, [&] {
    auto master = door.os.files.Open(masterName, OpenMode::kReadWrite, OpenKind::kExclusive,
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

int MonthBefore(int month) { return month == 1 ? 12 : month - 1; }

std::vector<NodeFile> ReadNodeFiles(Door& door, size_t members, int thisMonth) {
  std::vector<NodeFile> found;
  for (size_t n = 1; n <= members; ++n) {
    // The member's node file, then the one his own month close kept of last month: that one
    // holds the month's last scores, merged after any earlier state of them.
    const int member = static_cast<int>(n);
    for (const std::string& name :
         {NodeFileName(member), KeptNodeFileName(member, MonthBefore(thisMonth))}) {
      std::optional<std::string> bytes = ReadLeagueBytes(door, name, OpenKind::kShared);
      if (!bytes) continue;
      // Too short for a month, it is taken for this month's and reported as damaged.
      const int month = bytes->size() >= 2 ? DecodeNodeScoreRecord(*bytes).month : thisMonth;
      found.push_back({n, name, std::move(*bytes), month});
    }
  }
  return found;
}

// Adds the node file to the records to merge when it is whole; reports it otherwise.
bool GatherNodeFile(Door& door, const NodeFile& file, const LeagueMember& member,
                    const std::string& into, std::string& nodeRecords) {
  std::optional<std::string> fault = LengthFault(file.bytes);
  if (!fault) fault = NodeFileFault(file.bytes, member);
  if (fault) {
    Report(door, file.name + " is damaged and was not merged:", *fault);
    return false;
  }
  PrintLine(door, "Processing " + file.name + into);
  nodeRecords += file.bytes;
  return true;
}

}  // namespace

std::optional<LeagueRun> StartLeagueUpdate(Door& door) {
  ClearScreen(door);
  const auto leagueLines = ReadLeagueText(door, kLeagueFileName, OpenKind::kShared);
  if (!leagueLines) {
    for (const char* line : kNotActiveLines) PrintLine(door, line);
    return std::nullopt;
  }
  LeagueReading league = ReadLeagueLines(*leagueLines);
  for (const std::string& warning : league.warnings)
    Report(door, "LEAGUE.PR is read as it stands, but:", warning);
  if (league.fault) {
    Report(door, "LEAGUE.PR is damaged: the league files were not changed.", *league.fault);
    return std::nullopt;
  }
  RebuildMemberFile(door, league.members);

  // The node files are read before the standings' month is closed, which deletes them (this
  // BBS's own of that month it keeps): those of the month that ended still go into its
  // archive.
  std::vector<NodeFile> nodeFiles =
      ReadNodeFiles(door, league.members.size(), door.os.clock.Now().month);
  return LeagueRun{std::move(league.members), std::move(nodeFiles)};
}

void FinishLeagueUpdate(Door& door, const LeagueRun& run, MonthClose close) {
  if (close == MonthClose::kBusy) {
    Report(door, "The month's close is unfinished: no node file was merged.",
           "Another node's maintenance did not end within 15 seconds");
    return;
  }
  if (close == MonthClose::kClosed) PrintLine(door, "Last month's standings were closed.");

  const LocalTime now = door.os.clock.Now();
  const int lastMonth = MonthBefore(now.month);
  const std::string archive = MasterArchiveName(lastMonth);
  // Last month's files join the archive its close made; without standings there is none.
  const bool archiveOpen = close != MonthClose::kNoStandings && door.os.files.Exists(archive);
  std::string nodeRecords, lastMonthRecords;
  std::vector<const NodeFile*> keptMerged;
  for (const NodeFile& file : run.nodeFiles) {
    const LeagueMember& member = run.members[file.member - 1];
    // A node file left from an older month is not merged.
    if (file.month == now.month) {
      GatherNodeFile(door, file, member, "", nodeRecords);
    } else if (file.month == lastMonth && archiveOpen &&
               GatherNodeFile(door, file, member, " into " + archive, lastMonthRecords)) {
      const std::optional<NodeFileNameParts> parts = ReadNodeFileName(file.name);
      if (parts && parts->month != 0) keptMerged.push_back(&file);
    }
  }
  if (nodeRecords.empty() && lastMonthRecords.empty()) {
    PrintLine(door, " ");
    PrintLine(door, " ");
    PrintLine(door, "There were no Node Files to process");
    PrintLine(door, "The Master Score File was Not Updated");
    return;
  }
  if (!lastMonthRecords.empty()) {
    MergeIntoMaster(door, archive, lastMonthRecords);
    NameLeagueChampion(door, archive);
    // A kept file has done its work once in the archive: left, it would be merged again at
    // every run of the month. One that changed since it was read is left for the next run.
    for (const NodeFile* file : keptMerged) {
      if (ReadLeagueBytes(door, file->name, OpenKind::kShared) == file->bytes)
        door.os.files.Remove(file->name);
    }
    PrintLine(door, " ");
    PrintLine(door, archive + " Updated, and last month's champion in " +
                        kLeagueChampionFileName + " with it.");
  }
  if (!nodeRecords.empty()) {
    MergeIntoMaster(door, kMasterFileName, nodeRecords);
    PrintLine(door, " ");
    PrintLine(door, "Master Score File Updated.");
  }
  WriteLeagueTextAnew(door, kTimeStampFileName,
                      {DateText(now) + " " + TimeHms(WholeSecond(now.secondOfDay))});
}

}  // namespace pr
