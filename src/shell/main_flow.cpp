#include "shell/main_flow.h"

#include "door/log_line.h"
#include "door/text.h"
#include "game/calendar_screen.h"
#include "game/turn_flow.h"
#include "league/league.h"
#include "platform/errors.h"
#include "shell/activity_log.h"
#include "shell/command_line.h"
#include "shell/config.h"
#include "shell/error_trap.h"
#include "standings/bulletins.h"
#include "standings/maintenance.h"
#include "standings/player_file.h"
#include "term/keys/field_editor.h"
#include "term/keys/keys.h"
#include "term/keys/line_opening.h"
#include "term/keys/status_lines.h"
#include "term/keys/sysop_keys.h"
#include "term/line/comm_link.h"
#include "term/line/output.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr uint8_t kLightGreyOnBlack = 7;

// A failure inside the trap runs the trap again; a failure once the fatal report has begun
// ends the run at once, so a report that cannot be written cannot loop. Returns the reason
// of a visit's end that the trap's own output met (a hang-up during a stage message).
ExitReason EndAfterFailure(Door& door, DoorError error) {
  for (;;) {
    try {
      ErrorTrap(door, error);
    } catch (const RunEnded& end) {
      return end.reason;
    } catch (const DoorError& again) {
      if (door.run.reported) return kExitNone;
      error = again;
    }
  }
}

// Runs one part of the program to its end: the reason of a visit's end thrown inside it,
// kExitNone when it ended the program or ran out.
template <class Part>
ExitReason RunToEnd(Door& door, Part&& part) {
  try {
    part();
    return kExitNone;
  } catch (const RunEnded& end) {
    return end.reason;
  } catch (const DoorError& error) {
    return EndAfterFailure(door, error);
  }
}

void PressAnyKey(Door& door) {
  PutText(door, "* ", At{23, 26}, Colour{14, kKeep});
  PutTextHere(door, "Press ", Colour{15, kKeep});
  PutTextHere(door, "Any Key ", Colour{14, kKeep});
  PutTextHere(door, "to continue", Colour{15, kKeep});
  PutTextHere(door, " *", Colour{14, kKeep});
  GetKey(door, KeyFilter::kAny);
}

void AskTimeCut(Door& door) {
  ShowMessage(door, kMsgTimeBeforeMidnight, false);
  if (AskKey(door, "YN") == 'N') EndVisit(kExitRefusedTime);
}

void AskColour(Door& door) {
  ShowMessage(door, kMsgColourOrMono, false);
  switch (AskKey(door, "CMA")) {
    case 'C':
      door.term.callerDisplay = Display::kColour;
      break;
    case 'M':
      door.term.callerDisplay = Display::kMono;
      break;
    default:
      EndVisit(kExitNoAnsi);
  }
}

bool UpdatesRecords(ExitReason reason) {
  switch (reason) {
    case kExitAlreadyPlayed:
    case kExitQuitBeforePlaying:
    case kExitNoAnsi:
    case kExitRefusedTime:
    // Another node's maintenance is unfinished: its files may be half rewritten, so nothing
    // is written into them, and the maintenance is not waited for again. The caller's record
    // was saved after each hand.
    case kExitMaintenanceWait:
    case kExitPlayerFileFull:
      return false;
    default:
      return true;
  }
}

void UpdateRecordsAndBulletins(Door& door, ExitReason reason) {
  // A caller who dropped carrier is gone: only the local screen shows the rest.
  if (reason != kExitCarrier) ClearScreen(door);
  PutText(door, "Updating ", At{1, 1}, Colour{14, 0});
  PutTextHere(door, "Records", Colour{15, kKeep});
  PutTextHere(door, " & ", Colour{14, kKeep});
  PutTextHere(door, "Bulletins", Colour{15, kKeep});
  PutTextHere(door, ".....", Colour{14, kKeep});
  // Another node's unfinished maintenance does not keep the caller's record from being saved:
  // a save finds the caller's file whatever became of it.
  TryMaintenance(door);
  SavePlayer(door);
  WriteBulletins(door);
}

// The exit status the host sees: 0 for every visit's end and every tool that ran its
// course, 1 for a start that stopped (a stage message, no configuration), 2 for a fatal
// failure (the fatal report).
int ExitStatusOf(ProgramEnd end) {
  switch (end) {
    case ProgramEnd::kFinished:
      return 0;
    case ProgramEnd::kStopped:
      return 1;
    case ProgramEnd::kFailed:
      break;
  }
  return 2;
}

}  // namespace

int RunProgram(Door& door, const std::string& commandTail) {
  TakeCommandTail(door, commandTail);
  const ExitReason reason = RunToEnd(door, [&] { RunDoor(door); });
  // The exit procedure cannot end the run again: a failure in it ends in the fatal report.
  if (reason != kExitNone) RunToEnd(door, [&] { ExitDoor(door, reason); });
  CloseCommLink(door);
  door.os.console.Restore();
  return ExitStatusOf(door.run.end);
}

void RunDoor(Door& door) {
  DoorStart(door);
  door.caller.doorState = DoorState::kInGame;
  ReadGameSettings(door);
  ShowTitleFile(door);
  RunMaintenance(door);
  FindOrCreatePlayer(door, door.caller.userName);
  if (door.visit.leagueActive) FindLeagueNumber(door);
  OpeningMenu(door);
  CheckEntry(door);
  LoadRunningTotals(door);
  GameLoop(door);
}

void DoorStart(Door& door) {
  TermState& term = door.term;
  ClearLocalScreen(door);
  door.caller.doorState = DoorState::kStarting;
  term.portOpen = false;
  PrepareEraseSequences(door);
  term.localDisplay = door.os.console.DisplayKind() == 2 ? Display::kMono : Display::kColour;
  DoorInit(door);
  // The sysop learns from the log why the node is not watched under its own name.
  if (const std::string notice = door.os.console.OpenWatchPoint(door.caller.nodeText);
      !notice.empty())
    WriteLogLine(door, "WATCH", notice);
  OpenCommLink(door);

  if (term.localMode) term.callerDisplay = term.localDisplay;
  if (door.caller.ripGraphics) PutTextHere(door, "!|w0000270N02|1K|#|#|#\r", kSameColour);
  DrawStatusLines(door);
  if (term.localMode) {
    term.keyboardFlag = false;
    ToggleKeyboardFlag(door);
  }
  door.os.console.Screen().SetAttr(kLightGreyOnBlack);
  term.curFg = 7;
  term.curBg = 0;
  door.caller.logInLine = BuildLogInLine(door);

  ShowMessage(door, kMsgOpeningScreen, true);
  if (door.caller.adjustedMinutes > 0) AskTimeCut(door);
  if (term.callerDisplay != Display::kColour) {
    AskColour(door);
  } else if (door.caller.adjustedMinutes == 0) {
    PressAnyKey(door);
  }
  door.run.failStage = FailStage::kNone;
  if (door.run.splitSwitch) SplitEffect(door);
}

void ExitDoor(Door& door, ExitReason reason) {
  door.caller.exitReason = reason;
  door.run.exiting = true;
  // The visit's last screen is shown before the exit's file work begins.
  door.os.console.Present();
  if (door.link) door.link->Flush();
  // The sysop's force-back key has shown its own line: the visit ends without the update.
  if (reason == kExitForced) {
    WriteActivityLog(door, reason);
    return;
  }
  if (UpdatesRecords(reason)) {
    UpdateRecordsAndBulletins(door, reason);
  } else {
    ClearScreen(door);
    if (reason == kExitPlayerFileFull)
      PutText(door, "The player file is full this month: no new players until the next.", At{1, 1},
              Colour{12, 0});
  }
  PutText(door, "Closing the ", At{3, 1}, Colour{15, 0});
  PutTextHere(door, door.config.bbsType, Colour{14, kKeep});
  PutTextHere(door, " Door and Returning to ", Colour{15, kKeep});
  PutTextHere(door, door.config.bbsName, Colour{14, kKeep});
  PutText(door, "Please Wait...", At{5, 1}, Colour{7, kKeep});
  WriteActivityLog(door, reason);
}

void ClearLocalScreen(Door& door) {
  ScreenModel& screen = door.os.console.Screen();
  screen.SetAttr(kLightGreyOnBlack);
  screen.ScrollRect(1, 1, ScreenModel::kRows, ScreenModel::kCols, 0, kLightGreyOnBlack);
  screen.MoveTo(1, 1);
  door.os.console.Refresh();
}

}  // namespace pr
