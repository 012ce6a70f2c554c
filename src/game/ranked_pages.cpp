/*
 * Lists ranked records page by page in two layers. ListRankedFile ranks the file once and supplies
 * a reader that opens it again for each page, while ListRankedPages does the paging, drawing and
 * key prompts without knowing where the rows come from. Ranks thus stay as first taken, while the
 * rows are read fresh. A reader that returns fewer rows than the page asked for ends the listing.
 */
#include "game/ranked_pages.h"

#include <algorithm>
#include <string>

#include "door/file_operation.h"
#include "game/hot_key_menu.h"
#include "platform/errors.h"
#include "term/line/output.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr int kPerPage = 12;
constexpr int kFirstRow = 10;

}  // namespace

bool ListRankedPages(Door& door, const std::vector<RankedRecord>& ranked,
                     const ReadStandingPage& read, const DrawStanding& draw) {
  const int count = static_cast<int>(ranked.size());
  // first is a rank counted from 1: 30 records give pages starting at 1, 13 and 25 with 12, 12 and
  // 6 lines.
  for (int first = 1; first <= count; first += kPerPage) {
    const int onPage = std::min(kPerPage, count - first + 1);
    // Only the page's records are read, and the file is closed again before the key.
    const std::vector<StandingRow> rows = read(
        std::span(ranked).subspan(static_cast<size_t>(first - 1), static_cast<size_t>(onPage)));
    for (size_t line = 0; line < rows.size(); ++line)
      draw(door, kFirstRow + static_cast<int>(line), first + static_cast<int>(line), rows[line]);
    if (static_cast<int>(rows.size()) < onPage) return true;
    // The last page has no prompt even when full: with 24 records, 13 + 12 = 25 is past count.
    if (onPage < kPerPage || first + onPage > count) continue;
    ShowMessage(door, kMsgMore, false);
    if (NextKey(door, KeyFilter::kAlnum).Is('A')) return false;
    PutText(door, std::string(28, ' '), At{23, 26}, kSameColour);
    SetColour(door, Colour{kKeep, 0});
    ClearLines(door, kFirstRow, 1, kFirstRow + kPerPage - 1);
  }
  return true;
}

bool ListRankedFile(Door& door, const OpenStandings& open, int day, const DrawStanding& draw) {
  FileId ranked;
  const std::vector<RankedRecord> places = FileOperation(door, [&] {
    auto file = open();
    ranked = file->Id();
    return RankRecords(*file);
  });
  const auto readPage = [&](std::span<const RankedRecord> page) {
    try {
      return FileOperation(door, [&] {
        auto file = open();
        // The places were ranked from one particular file, so another id gives an empty page.
        if (file->Id() != ranked) return std::vector<StandingRow>{};
        return ReadStandings(*file, page, day);
      });
    } catch (const DoorError& error) {
      // Gone meanwhile: an archive replaced by the month's close, whose rename is still to come.
      if (error.Number() != kErrFileNotFound) throw;
      return std::vector<StandingRow>{};
    }
  };
  return ListRankedPages(door, places, readPage, draw);
}

}  // namespace pr
