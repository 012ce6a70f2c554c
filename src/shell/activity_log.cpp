#include "shell/activity_log.h"

#include "shell/error_trap.h"
#include "shell/main_flow.h"

namespace pr {

namespace {

constexpr size_t kRuleWidth = 58;

std::string NowHm(Door& door) { return TimeHm(WholeSecond(door.os.clock.Now().secondOfDay)); }

}  // namespace

std::string BuildLogInLine(Door& door) {
  const LocalTime now = door.os.clock.Now();
  return "IN: " + door.caller.userName + " " + TimeHm(WholeSecond(now.secondOfDay)) + " " +
         DateText(now) + " " + door.caller.speedText + " " +
         (door.term.callerDisplay == Display::kColour ? "Color" : "Mono");
}

std::string ExitReasonText(int reason) {
  switch (reason) {
    case kExitAlreadyPlayed: return "Already Played Today";
    case kExitQuitBeforePlaying: return "Quit Before Playing";
    case kExitNormal: return "Normal Exit";
    case kExitNoAnsi: return "None ANSI - Aborted Game";
    case kExitRefusedTime: return "Selected No, To Time Adjustment";
    case kExitTimeOut: return "No-Input Time-Out";
    case kExitCarrier: return "Carrier Dropped";
    case kExitTimeUsed: return "Time Limit Exceeded";
    case kExitForced: return "Forced Off By Sysop";
    // Our own text: another node's maintenance did not finish in time.
    case kExitMaintenanceWait: return "Maintenance Busy On Another Node";
    // Our own text: no record number is left for a new player this month.
    case kExitPlayerFileFull:
      return "Player File Full - New Player Turned Away";
    default: return "";
  }
}

void WriteActivityLog(Door& door, int reason) {
  if (!door.config.keepLog) return;
  const std::string entry = std::string(kRuleWidth, '=') + "\r\n" + door.caller.logInLine +
                            "\r\n" + "OUT: " + NowHm(door) + " " + ExitReasonText(reason) +
                            "\r\n";
  // One append for the whole entry, so that two nodes' entries never interleave.
  FileOperation(door, [&] {
    door.os.files.Open(std::string(kFileBase) + ".LOG", OpenMode::kAppend, OpenKind::kLog,
                       door.config.multiNode)
        ->Append(entry);
  });
}

}  // namespace pr
