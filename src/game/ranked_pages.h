// The ranked players of a standings screen, twelve to a page on rows 10 to 21.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "door/door.h"
#include "platform/files.h"
#include "standings/ranking.h"

namespace pr {

// Draws one player's line on the row given.
using DrawStanding =
    std::function<void(Door& door, int row, int rank, const StandingRow& standing)>;
// The lines of one page's ranked records, read when the page is drawn. Fewer lines than
// records when the file no longer holds them: the listing ends there.
using ReadStandingPage =
    std::function<std::vector<StandingRow>(std::span<const RankedRecord> page)>;

// Lists the players, asking for a key after each full page with more to come. False when
// the caller leaves with A at that prompt.
bool ListRankedPages(Door& door, const std::vector<RankedRecord>& ranked,
                     const ReadStandingPage& read, const DrawStanding& draw);

// Opens the file (a player file or an archive) for one file operation.
using OpenStandings = std::function<std::unique_ptr<File>()>;
// Ranks the file's records and lists them with the day's score of day, each page's records
// read by a file operation of its own: no file stays open across the caller's key. A file
// replaced or removed meanwhile (a month closed) ends the listing. False as ListRankedPages.
bool ListRankedFile(Door& door, const OpenStandings& open, int day, const DrawStanding& draw);

}  // namespace pr
