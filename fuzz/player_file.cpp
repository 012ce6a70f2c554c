// Fuzzes the player file PIP-RUSH.DAT at any length: the caller signs in, each record is read
// and written back unchanged in meaning, the maintenance, the standings screen and the
// bulletins run over it. Each must end normally, with a door error or with the visit's end.
#include "standings/player_file.h"

#include "fuzz_world.h"
#include "game/standings_screen.h"
#include "standings/bulletins.h"
#include "standings/maintenance.h"

namespace {

void RewriteEveryRecord(pr::Door& door) {
  auto file = pr::OpenPlayerFile(door, pr::OpenKind::kExclusive);
  const int count = pr::PlayerCount(*file);
  for (int recNo = 1; recNo <= count; ++recNo) {
    const std::string before = pr::EncodePlayerRecord(pr::ReadPlayer(*file, recNo));
    pr::WritePlayer(*file, recNo, pr::DecodePlayerRecord(before));
    pr::fuzz::Require(pr::EncodePlayerRecord(pr::ReadPlayer(*file, recNo)) == before,
                      "a record written back reads differently");
  }
  pr::fuzz::Require(pr::PlayerCount(*file) == count, "rewriting changed the record count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  pr::fuzz::GameWorld game(data[0] & 1);
  game.world.dir.Write("PIP-RUSH.DAT", pr::fuzz::Bytes(data + 1, size - 1));
  pr::Door& door = game.door;
  door.config.bbsName = "The BBS";
  door.config.asciiBulletin = "BULL.ASC";
  door.config.ansiBulletin = "BULL.ANS";
  door.config.handsPerDay = 3;
  pr::fuzz::RunToEnd(door, [&] { RewriteEveryRecord(door); });
  pr::fuzz::RunToEnd(door, [&] { pr::RunMaintenance(door); });
  pr::fuzz::RunToEnd(door, [&] { pr::FindOrCreatePlayer(door, "JOHN DOE"); });
  pr::fuzz::RunToEnd(door, [&] { pr::LoadRunningTotals(door); });
  pr::fuzz::RunToEnd(door, [&] { pr::ShowStandings(door, false); });
  pr::fuzz::RunToEnd(door, [&] { pr::WriteBulletins(door); });
  return 0;
}
