// The player file PIP-RUSH.DAT: one 504-byte record per player of the month.
#pragma once

#include <string>

#include "shell/door.h"

namespace pr {

std::string EncodePlayerRecord(const PlayerRecord& record);
// REQUIRES: bytes holds 504 bytes.
PlayerRecord DecodePlayerRecord(const std::string& bytes);

// Sign-in: finds or appends the caller's record, runs the day check, counts open days.
void FindOrCreatePlayer(Door& door, const std::string& userName);
void SavePlayer(Door& door);
// monthScore, todayScore and nameCopy from the record. Overflow of the 32-bit totals is
// error 6.
void LoadRunningTotals(Door& door);
int PlayerCount(Door& door);
PlayerRecord ReadPlayer(Door& door, int recNo);
void WritePlayer(Door& door, int recNo, const PlayerRecord& record);

// Currency held as value x 10,000.
int64_t ToCurrency(int64_t whole);
// The nearest whole number of a currency value; DoorError 6 outside the int32 range.
int32_t CurrencyToInt32(int64_t currency);

}  // namespace pr
