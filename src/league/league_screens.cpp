/*
 * Draws two paged lists for the caller: the league's scores and its member BBSes. Each screen
 * shows its library message, reads a whole record file into memory, decodes it and hands the
 * entries to one shared pager with a function that draws a single row. The pager reports whether
 * the list ran to its end, and the closing key wait follows only then. Text files from the merging
 * BBS pass through a step that blanks control bytes before they reach the terminal.
 */
#include "league/league_screens.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "door/currency.h"
#include "door/file_operation.h"
#include "door/text.h"
#include "league/league_files.h"
#include "term/keys/continue_line.h"
#include "term/keys/keys.h"
#include "term/line/output.h"
#include "term/screens/formatting.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr int kStandingsPage = 12;
// With twelve entries a page the list fills rows 10 to 21.
constexpr int kStandingsTop = 9;  // the row above the first entry
constexpr int kMembersPage = 14;
constexpr int kMembersTop = 6;
// Start columns in row 5 for the four lines of IBBS.CHP, in file order.
constexpr std::array<int, 4> kChampionColumns = {8, 31, 47, 54};

std::string RightAligned(const std::string& text, size_t width) {
  // Text already at the width returns uncut; the test also keeps the unsigned subtraction from
  // wrapping round.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The bytes of a record file (shared in multi-node operation), created empty when missing.
std::string ReadRecordFile(Door& door, const char* name) {
  return FileOperation(door, [&] {
    return door.os.files.Open(name, OpenMode::kReadWrite, OpenKind::kShared, door.config.multiNode)
        ->ReadAll();
  });
}

// The lines of a text file that came back from the merging BBS, as they are shown: control
// bytes blanked. Empty when the file does not exist.
std::vector<std::string> ShownLines(Door& door, const char* name, OpenKind kind) {
  std::vector<std::string> lines =
      ReadLeagueText(door, name, kind).value_or(std::vector<std::string>{});
  for (std::string& line : lines) line = BlankControlBytes(line);
  return lines;
}

// Draws the entries a page at a time, rows top + 1 on; between pages the caller may stop
// the list with "A". Returns false when he did.
template <class Entry>
bool ListPages(Door& door, const std::vector<Entry>& entries, int pageSize, int top,
               const std::function<void(const Entry&, int number, int row)>& draw) {
  // An empty list draws nothing and counts as shown to the end, so the caller still waits for a
  // key.
  const int n = static_cast<int>(entries.size());
  int lines = 0;
  for (int k = 1; k <= n; ++k) {
    ++lines;
    draw(entries[k - 1], k, lines + top);
    // The prompt comes only when more entries follow: 24 standings stop once, after the 12th, and
    // not after the 24th.
    if (k % pageSize != 0 || k >= n) continue;
    ShowMessage(door, kMsgMore, false);
    if (GetKey(door, KeyFilter::kAny).Upper().Is('A')) return false;
    PutText(door, std::string(28, ' '), At{23, 26}, kSameColour);
    // The row count restarts but k runs on, so entry 13 is drawn in row 10 with rank 13.
    lines = 0;
    SetColour(door, Colour{kKeep, 0});
    ClearLines(door, top + 1, 1, 21);
  }
  return true;
}

void DrawStanding(Door& door, const NodeScoreRecord& record, int k, int row) {
  const Colour white{15, kKeep};
  PutText(door, FormatRank(k, 0, 2), At{row, 2}, white);
  PutTextHere(door, record.playerName.substr(0, 20), white);
  PutTextHere(door, RightAligned(FormatThousands(std::to_string(CurrencyHalfAway(record.score))), 11),
              white);
  PutTextHere(door, RightAligned(std::to_string(record.daysPlayed), 10), white);
  PutTextHere(door, "    " + Trim(record.bbsName).substr(0, 25), white);
}

void DrawMember(Door& door, const MemberRecord& member, int row) {
  const Colour white{15, kKeep};
  PutText(door, PadOrCut(member.bbsName, 24), At{row, 1}, white);
  // The third column shows line4 and the last one line3, not the record's order.
  PutTextHere(door,
              "  " + PadOrCut(member.line2, 18) + "  " + PadOrCut(member.line4, 19) + "  " +
                  PadOrCut(member.line3, 13),
              white);
}

}  // namespace

void ShowLeagueStandings(Door& door) {
  const auto stamp = ShownLines(door, kTimeStampFileName, OpenKind::kPlain);
  // A missing or empty time stamp file shows as "Not Updated".
  const std::string ts = stamp.empty() ? "Not Updated" : stamp.front();
  auto champion = ShownLines(door, kLeagueChampionFileName, OpenKind::kShared);
  // A missing or short file is filled up with empty lines, so the loop below can index all four.
  champion.resize(kChampionColumns.size());

  ShowMessage(door, kMsgLeagueStandings, true);
  for (size_t i = 0; i < kChampionColumns.size(); ++i)
    PutText(door, champion[i], At{5, kChampionColumns[i]}, Colour{14, kKeep});
  PutText(door, "Last InterBBS Update was ", At{3, 15}, Colour{14, kKeep});
  PutTextHere(door, "on ", Colour{12, kKeep});
  PutTextHere(door, " " + Trim(ts), Colour{11, kKeep});

  // Ranks are positions in this sorted list; equal scores get different ranks, in file order.
  const auto ranked = SortByScore(DecodeScoreRecords(ReadRecordFile(door, kMasterFileName)));
  const bool whole = ListPages<NodeScoreRecord>(
      door, ranked, kStandingsPage, kStandingsTop,
      [&](const NodeScoreRecord& record, int k, int row) { DrawStanding(door, record, k, row); });
  if (whole) ContinueLine(door, KeyFilter::kAny);
}

void ShowLeagueMembers(Door& door) {
  ShowMessage(door, kMsgLeagueMembers, true);
  // Records of former members that a league update leaves beyond the league's end are listed too.
  const auto members = DecodeMemberRecords(ReadRecordFile(door, kMemberFileName));
  const bool whole = ListPages<MemberRecord>(
      door, members, kMembersPage, kMembersTop,
      [&](const MemberRecord& member, int, int row) { DrawMember(door, member, row); });
  if (whole) ContinueLine(door, KeyFilter::kAny);
}

}  // namespace pr
