/*
 * Draws the champion lines, then the ranked players through ListRankedFile with StandingLine
 * drawing each row. When saveFirst is set, the caller's record is saved before the player file is
 * ranked. A caller who leaves at a page prompt gets no closing key wait.
 */
#include "game/standings_screen.h"

#include <string>

#include "door/file_operation.h"
#include "door/text.h"
#include "game/hot_key_menu.h"
#include "game/ranked_pages.h"
#include "standings/champions.h"
#include "standings/player_file.h"
#include "term/keys/continue_line.h"
#include "term/line/output.h"
#include "term/screens/formatting.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

void ChampionLine(Door& door, int row, const char* title, int fixedLength,
                  const std::string& storedName, int64_t score) {
  const std::string name = Trim(storedName);
  const std::string points = ScoreText(score);
  // fixedLength counts the title, "is " and " with ": 18 + 3 + 6 = 27 for the first title and 21 +
  // 9 = 30 for the second. A changed title needs a new length. The lower limit of 1 keeps a very
  // long line on the screen's first column.
  const int start = std::max(1, CentredStart(fixedLength, name, points));
  PutText(door, title, At{row, start}, Colour{14, kKeep});
  PutTextHere(door, "is ", Colour{12, kKeep});
  PutTextHere(door, name, Colour{11, kKeep});
  PutTextHere(door, " with ", Colour{12, kKeep});
  PutTextHere(door, points, Colour{11, kKeep});
}

void StandingLine(Door& door, int row, int rank, const StandingRow& standing) {
  // Only the rank is placed by column; the rest follows on, so changing one width shifts the
  // fields to its right.
  PutText(door, FormatRank(rank, 0, 2), At{row, 2}, Colour{15, kKeep});
  PutTextHere(door, standing.name.substr(0, 20), Colour{14, kKeep});
  PutTextHere(door, RightAligned(ScoreText(standing.monthlyScore), 11), Colour{15, kKeep});
  PutTextHere(door, RightAligned(std::to_string(standing.wins), 9), Colour{14, kKeep});
  PutTextHere(door, RightAligned(std::to_string(standing.daysPlayed), 10), kSameColour);
  PutTextHere(door, RightAligned(ScoreText(standing.dayScore), 13), Colour{15, kKeep});
}

}  // namespace

void ShowStandings(Door& door, bool saveFirst) {
  if (saveFirst) SavePlayer(door);
  ShowMessage(door, kMsgStandings, true);
  const ChampionRecord champions = ReadChampions(door);
  ChampionLine(door, 3, "All Time Champion ", 27, champions.allTimeChampion,
               champions.allTimeScore);
  ChampionLine(door, 5, "Last Months Champion ", 30, champions.lastMonthChampion,
               champions.lastMonthScore);
  // Read once, so later pages show the same day's scores even if midnight passes.
  const int today = door.os.clock.Now().day;
  const auto open = [&] { return OpenPlayerFile(door, OpenKind::kShared); };
  if (!ListRankedFile(door, open, today, StandingLine)) return;
  ContinueLine(door, KeyFilter::kAlnum);
}

}  // namespace pr
