#include "shell/error_trap.h"

#include <string>

#include "league/league_log.h"
#include "platform/terminal_render.h"
#include "shell/main_flow.h"
#include "term/line/output.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

constexpr int kReportBlankLines = 23;

struct StageMessageRow {
  FailStage failStage;
  int message;
};

// The messages that explain a failure during the door start, by stage.
constexpr StageMessageRow kStageMessages[] = {
    {.failStage = FailStage::kCommandLine, .message = kMsgUsage},
    {.failStage = FailStage::kConfig, .message = kMsgConfigurationFailed},
    {.failStage = FailStage::kDropFileMissing, .message = kMsgDropFileNotFound},
    {.failStage = FailStage::kDropFile, .message = kMsgDropFileFailed},
    {.failStage = FailStage::kCallerTime, .message = kMsgStartFailed},
    {.failStage = FailStage::kDropFormat, .message = kMsgUnknownDropFile},
};

// The message of failStage; 0 when the stage has none.
int StageMessage(FailStage failStage) {
  for (const StageMessageRow& row : kStageMessages)
    if (row.failStage == failStage) return row.message;
  return 0;
}

// The words of the local screen for a console with no terminal to show them on: each line
// that holds any, as plain text.
void NoticeScreen(Door& door) {
  const std::string text = PlainText(door.os.console.Screen());
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    if (!line.empty()) door.os.console.Notice(line);
    at = end == std::string::npos ? text.size() : end + 2;
  }
}

// The message of failStage, or the fatal report (with why) when the stage has none. The end
// is what the message means for the exit status.
[[noreturn]] void StageMessageOrReport(Door& door, int errorNumber, ProgramEnd end,
                                       std::string_view why = {}) {
  ClearLocalScreen(door);
  const int message = StageMessage(door.run.failStage);
  if (message == 0) FatalReport(door, errorNumber, why);
  door.run.end = end;
  // A failure while the message itself is shown ends in the fatal report, not here again.
  door.run.failStage = FailStage::kNone;
  ShowMessage(door, message, false);
  NoticeScreen(door);
  EndProgram();
}

// One line of the error file: the game title, the error number, the date and the time, and
// what went wrong when the line has more to tell.
void AppendErrorLine(Door& door, int errorNumber, const std::string& detail = "") {
  const LocalTime now = door.os.clock.Now();
  const std::string line = std::string(kGameTitle) + " ERROR " + std::to_string(errorNumber) +
                           " on " + DateText(now) + " at " +
                           TimeHms(WholeSecond(now.secondOfDay)) +
                           (detail.empty() ? "" : " - " + detail) + "\r\n";
  FileOperation(door, [&] {
    door.os.files.Open(std::string(kFileBase) + ".ERR", OpenMode::kAppend, OpenKind::kShared,
                       door.config.multiNode)
        ->Append(line);
  });
}

// A league run that cannot finish says so in the activity log too, beside the league's own
// lines, with what failed in the sysop's words where the failure has them. A failure of
// that write ends in the report of its own error.
void LogLeagueFailure(Door& door, const DoorError& error) {
  door.run.failStage = FailStage::kNone;
  const std::string what = error.Cause().empty() ? error.what() : error.Cause();
  WriteLeagueLog(door, "The league run stopped on error " + std::to_string(error.Number()) +
                           " (" + ErrorText(error.Number()) + "): " + what + ".");
}

}  // namespace

const char* ErrorText(int errorNumber) {
  switch (errorNumber) {
    case kErrDeviceIo: return "Comm Port I/O Error";
    case kErrBadFileName: return "Bad file name specified";
    case kErrFileNotFound: return "File not found";
    case kErrPermission: return "Permission denied";
    case kErrPathNotFound: return "Path Not Found";
    default: return "Unexplainable Error";
  }
}

void ErrorTrap(Door& door, const DoorError& error) {
  // The report has run: what it showed stays on the screen.
  if (door.run.reported) EndProgram();
  // The league run has no stage message: once logged, its failure ends in the report.
  if (door.run.failStage == FailStage::kLeagueRun) LogLeagueFailure(door, error);
  // What only the sysop can mend is reported with its reason, whatever the stage.
  if (error.IsRefusal()) FatalReport(door, error.Number(), error.Cause());
  // What failed, for a host's log: the screen tells what it means and, in a report, why.
  door.os.console.Notice(std::string(kGameTitle) + ": " + error.what());
  // A sharing conflict reaching the trap has used up its retries in the file operation.
  if (error.Number() == kErrPermission && door.config.multiNode)
    FatalReport(door, error.Number(), error.Cause());
  StageMessageOrReport(door, error.Number(), ProgramEnd::kStopped, error.Cause());
}

void FatalReport(Door& door, int errorNumber, std::string_view why) {
  if (door.run.reported) EndProgram();
  door.run.reported = true;
  door.run.end = ProgramEnd::kFailed;

  for (int i = 0; i < kReportBlankLines; ++i)
    PutText(door, "", kHere, Colour{0, 0}, LineEnd::kNewLine);
  const std::string notify = std::string("Please notify SYSOP of program failure in ") + kGameTitle;
  PutText(door, ErrorText(errorNumber), kHere, Colour{15, 0}, LineEnd::kNewLine);
  if (!why.empty()) PutText(door, std::string(why), kHere, Colour{15, 0}, LineEnd::kNewLine);
  PutText(door, notify, kHere, Colour{15, 0}, LineEnd::kNewLine);
  // A console without a terminal keeps the report where the host keeps the door's messages.
  door.os.console.Notice(ErrorText(errorNumber));
  if (!why.empty()) door.os.console.Notice(why);
  door.os.console.Notice(notify);

  // What the sysop must mend goes on the failure's own line, which stays one line.
  AppendErrorLine(door, errorNumber, std::string(why));
  EndProgram();
}

void StageStop(Door& door) { StageMessageOrReport(door, kErrDoorRaised, ProgramEnd::kStopped); }

void ShowUsage(Door& door) {
  door.run.failStage = FailStage::kCommandLine;
  StageMessageOrReport(door, kErrDoorRaised, ProgramEnd::kFinished);
}

void StopWithoutConfiguration(Door& door) {
  const std::string name = std::string(kFileBase) + ".CFG";
  const std::string why = name + " was not found: run pip-rush SETUP in the door directory to "
                                 "write it, or pip-rush LOCAL at the console";
  // Before anything is drawn: whoever holds the terminal may be a caller, not the sysop.
  door.os.console.Warn(std::string(kGameTitle) + " cannot start: " + why + ".");
  door.run.end = ProgramEnd::kStopped;
  AppendErrorLine(door, kErrFileNotFound, why);
  EndProgram();
}

}  // namespace pr
