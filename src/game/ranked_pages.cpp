#include "game/ranked_pages.h"

#include <string>

#include "game/hot_key_menu.h"
#include "term/line/output.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr int kPerPage = 12;
constexpr int kFirstRow = 10;

}  // namespace

bool ListRankedPages(Door& door, const std::vector<StandingRow>& ranked, const DrawStanding& draw) {
  const int count = static_cast<int>(ranked.size());
  int line = 0;
  for (int rank = 1; rank <= count; ++rank) {
    ++line;
    draw(door, kFirstRow - 1 + line, rank, ranked[static_cast<size_t>(rank - 1)]);
    if (rank % kPerPage != 0 || rank == count) continue;
    ShowMessage(door, kMsgMore, false);
    if (NextKey(door, KeyFilter::kAlnum).Is('A')) return false;
    PutText(door, std::string(28, ' '), At{23, 26}, kSameColour);
    line = 0;
    SetColour(door, Colour{kKeep, 0});
    ClearLines(door, kFirstRow, 1, kFirstRow + kPerPage - 1);
  }
  return true;
}

}  // namespace pr
