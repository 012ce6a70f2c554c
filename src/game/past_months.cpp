/*
 * Lets the caller pick a month by letter and lists that month's archived standings. ShowPastMonths
 * loops between the menu and ShowMonth, which hands ListRankedFile a way to open the archive and
 * MonthLine to print each row. Q at the menu or leaving the listing early ends the loop.
 */
#include "game/past_months.h"

#include <optional>
#include <string>

#include "door/file_operation.h"
#include "game/hot_key_menu.h"
#include "game/ranked_pages.h"
#include "standings/player_file.h"
#include "standings/ranking.h"
#include "term/line/output.h"
#include "term/screens/formatting.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr const char* kMonthKeys = "ABCDEFGHIJKLQ";

void MonthLine(Door& door, int row, int rank, const StandingRow& standing) {
  PutText(door, FormatRank(rank, 0, 2), At{row, 1}, Colour{15, kKeep});
  PutTextHere(door, standing.name.substr(0, 20), Colour{14, kKeep});
  PutTextHere(door, RightAligned(ScoreText(standing.monthlyScore), 11), Colour{15, kKeep});
  PutTextHere(door, RightAligned(std::to_string(standing.wins), 11), Colour{14, kKeep});
  PutTextHere(door, RightAligned(std::to_string(standing.daysPlayed), 11), kSameColour);
}

// The listing of one month's archive. False when the caller leaves with A.
bool ShowMonth(Door& door, int month) {
  ShowMessage(door, kMsgMonthStandings, true);
  PutText(door, MonthName(month), At{1, 50}, Colour{14, kKeep});
  const auto open = [&] {
    return door.os.files.Open(ArchiveName(month), OpenMode::kRead, OpenKind::kShared,
                              door.config.multiNode);
  };
  // An early exit skips the key prompt and makes ShowPastMonths return as well.
  if (!ListRankedFile(door, open, 0, MonthLine)) return false;
  PutText(door, "Press any key to continue...", At{21, 26}, Colour{15, kKeep});
  NextKey(door, KeyFilter::kAlnum);
  PutText(door, std::string(28, ' '), At{21, 26}, kSameColour);
  return true;
}

}  // namespace

void ShowPastMonths(Door& door) {
  for (;;) {
    Key choice = ShowHotKeyMenu(door, kMsgMonthMenu, kMonthKeys);
    // A key that is no choice is read again here without redrawing the menu; the break after a
    // month leads back to it.
    for (;;) {
      if (choice.Is('Q')) return;
      const std::optional<char> key = choice.Char();
      if (key && *key >= 'A' && *key <= 'L') {
        // Letters count from A as January: 'C' gives 3.
        const int month = *key - 'A' + 1;
        // A month without an archive draws the menu again, saying nothing.
        if (door.os.files.Exists(ArchiveName(month)) && !ShowMonth(door, month)) return;
        break;
      }
      choice = NextKey(door, KeyFilter::kAlnum);
    }
  }
}

}  // namespace pr
