/*
 * Formats one log line and appends it through FileOperation, or does nothing when the log is off.
 */
#include "door/log_line.h"

#include "door/file_operation.h"

namespace pr {

void WriteLogLine(Door& door, std::string_view tag, const std::string& text) {
  if (!door.config.keepLog) return;
  const LocalTime now = door.os.clock.Now();
  // Built before the file operation, so a retry after a sharing conflict keeps the first time.
  const std::string entry = std::string(tag) + ": " + TimeHm(WholeSecond(now.secondOfDay)) + " " +
                            DateText(now) + " " + text + "\r\n";
  FileOperation(door, [&] {
    door.os.files
        .Open(std::string(kFileBase) + ".LOG", OpenMode::kAppend, OpenKind::kLog,
              door.config.multiNode)
        ->Append(entry);
  });
}

}  // namespace pr
