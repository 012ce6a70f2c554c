// The player file PIP-RUSH.DAT: one 504-byte record per player of the month.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "door/currency.h"
#include "door/door.h"
#include "platform/files.h"

namespace pr {

// The month's player file.
inline constexpr const char* kPlayerFile = "PIP-RUSH.DAT";
// Where a record keeps its monthly score: the month close ranks records without decoding them.
inline constexpr size_t kMonthlyScoreAt = 286;
// The archive of a month: the player file as the month closed it.
std::string ArchiveName(int month);

// PIP-RUSH.DAT opened for reading and writing (created empty when missing) with the kind
// the operation names.
std::unique_ptr<File> OpenPlayerFile(Door& door, OpenKind kind);

std::string EncodePlayerRecord(const PlayerRecord& record);
// Reads the first 504 bytes; missing bytes of a short record read as zeros.
PlayerRecord DecodePlayerRecord(const std::string& bytes);
// Only the name and the month's totals (monthlyScore, daysPlayed, wins, freeHands) of a
// whole record, for the month's results; the rest stays as in a new PlayerRecord.
PlayerRecord DecodeNameAndTotals(std::string_view record);

// Sign-in: finds or appends the caller's record, runs the day check, counts open days.
void FindOrCreatePlayer(Door& door, const std::string& userName);
// Writes the caller's record at playerRecNo; when another node closed the month during the
// visit, into the new month's file instead (MoveIntoNewMonth). This node's own close saves
// the record before it and leaves playerRecNo 0, so that nothing follows it.
void SavePlayer(Door& door);
// The caller's record in the new month's file, found or made as the sign-in does: what he
// scored before another node's close stays with the closed month, the points not yet saved
// then are his in the new month, on today's day.
void MoveIntoNewMonth(Door& door);
// Whether the open player file is the one the caller signed in to, his record still at its
// number. The name is checked too: a month's new file may reuse the old one's inode.
bool HoldsTheCallersRecord(File& file, const Visit& visit);
// monthScore and todayScore from the record, however large: only play that adds to a total
// past the int32 range is error 6.
void LoadRunningTotals(Door& door);
int PlayerCount(Door& door);
PlayerRecord ReadPlayer(Door& door, int recNo);
void WritePlayer(Door& door, int recNo, const PlayerRecord& record);

// The same on a player file the caller holds open (month-end sort, data editor, sign-in).
// A partial record at the end of the file is not counted; reading it gives zeros for the
// missing bytes. Record numbers below 1 are DoorError 5.
int PlayerCount(File& file);
PlayerRecord ReadPlayer(File& file, int recNo);
void WritePlayer(File& file, int recNo, const PlayerRecord& record);


}  // namespace pr
