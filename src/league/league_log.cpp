#include "league/league_log.h"

#include "door/file_operation.h"

namespace pr {

void WriteLeagueLog(Door& door, const std::string& text) {
  if (!door.config.keepLog) return;
  const LocalTime now = door.os.clock.Now();
  const std::string entry =
      "IBBS: " + TimeHm(WholeSecond(now.secondOfDay)) + " " + DateText(now) + " " + text + "\r\n";
  // One append a line, so that a node's visit entry is never cut in two.
  FileOperation(door, [&] {
    door.os.files
        .Open(std::string(kFileBase) + ".LOG", OpenMode::kAppend, OpenKind::kLog,
              door.config.multiNode)
        ->Append(entry);
  });
}

}  // namespace pr
