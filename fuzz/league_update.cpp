// Fuzzes the league processing of the "IBBS" run over damaged files. The input is cut at
// each "\n@@\n": LEAGUE.PR, then MASTER.PR, then the node files PR-1.DAT, PR-2.DAT, ... The
// run must end normally or with a door error; a league file it finds damaged changes neither
// the member file nor the master file.
#include "door/text.h"
#include "fuzz_world.h"
#include "league/league_files.h"
#include "league/league_update.h"

namespace {

constexpr std::string_view kCut = "\n@@\n";
constexpr size_t kMostFiles = 10;

std::vector<std::string> Pieces(const std::string& bytes) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (pieces.size() + 1 < kMostFiles) {
    const size_t cut = bytes.find(kCut, from);
    if (cut == std::string::npos) break;
    pieces.push_back(bytes.substr(from, cut - from));
    from = cut + kCut.size();
  }
  pieces.push_back(bytes.substr(from));
  return pieces;
}

std::string Contents(const pr::test::FakeWorld& world, const char* name) {
  return world.dir.Exists(name) ? world.dir.Read(name) : "(none)";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> pieces = Pieces(pr::fuzz::Bytes(data, size));
  pr::test::FakeWorld world;
  pr::Door& door = *world.door;
  door.config.bbsName = "Beta BBS";
  door.config.keepLog = true;
  world.clock.Set(1996, 4, 20, 3 * 3600.0);
  world.dir.Write(pr::kLeagueFileName, pieces[0]);
  if (pieces.size() > 1) world.dir.Write(pr::kMasterFileName, pieces[1]);
  for (size_t n = 2; n < pieces.size(); ++n)
    world.dir.Write(pr::NodeFileName(static_cast<int>(n - 1)), pieces[n]);

  const std::string master = Contents(world, pr::kMasterFileName);
  pr::fuzz::RunToEnd(door, [&] { pr::RunLeagueUpdate(door); });
  if (pr::ReadLeagueLines(pr::SplitLines(pieces[0])).fault) {
    pr::fuzz::Require(Contents(world, pr::kMasterFileName) == master,
                      "a damaged league file changed the master file");
    pr::fuzz::Require(!world.dir.Exists(pr::kMemberFileName),
                      "a damaged league file wrote the member file");
  }
  return 0;
}
