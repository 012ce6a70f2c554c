#include "shell/error_trap.h"

#include <string>

#include "shell/main_flow.h"
#include "term/message_library.h"
#include "term/output.h"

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

[[noreturn]] void StageMessageOrReport(Door& door, int errorNumber) {
  ClearLocalScreen(door);
  const int message = StageMessage(door.run.failStage);
  if (message == 0) FatalReport(door, errorNumber);
  // A failure while the message itself is shown ends in the fatal report, not here again.
  door.run.failStage = FailStage::kNone;
  ShowMessage(door, message, false);
  EndProgram();
}

std::string ErrorFileLine(Door& door, int errorNumber) {
  const LocalTime now = door.os.clock.Now();
  return std::string(kGameTitle) + " ERROR " + std::to_string(errorNumber) + " on " +
         DateText(now) + " at " + TimeHms(WholeSecond(now.secondOfDay)) + "\r\n";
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
  // What only the sysop can mend is reported with its reason, whatever the stage.
  if (error.IsRefusal()) FatalReport(door, error.Number(), error.what());
  // A sharing conflict reaching the trap has used up its retries in the file operation.
  if (error.Number() == kErrPermission && door.config.multiNode)
    FatalReport(door, error.Number());
  StageMessageOrReport(door, error.Number());
}

void FatalReport(Door& door, int errorNumber, std::string_view why) {
  if (door.run.reported) EndProgram();
  door.run.reported = true;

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
  std::string line = ErrorFileLine(door, errorNumber);
  if (!why.empty()) line.insert(line.size() - 2, " - " + std::string(why));
  FileOperation(door, [&] {
    door.os.files.Open(std::string(kFileBase) + ".ERR", OpenMode::kAppend, OpenKind::kShared,
                       door.config.multiNode)
        ->Append(line);
  });
  EndProgram();
}

void StageStop(Door& door) { StageMessageOrReport(door, kErrDoorRaised); }

}  // namespace pr
