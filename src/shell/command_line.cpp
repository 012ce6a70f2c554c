#include "shell/command_line.h"

#include "editor/data_editor.h"
#include "league/league.h"
#include "shell/config.h"
#include "shell/drop_files.h"
#include "shell/error_trap.h"
#include "shell/main_flow.h"
#include "shell/setup_tool.h"
#include "shell/watch_tool.h"

namespace pr {

namespace {

constexpr int kSplitSteps = 40;
constexpr int kSplitTop = 3;
constexpr int kSplitBottom = 16;
constexpr int kHalf = ScreenModel::kCols / 2;
constexpr Cell kBlank{' ', 7};

// A word counts wherever it stands, also inside a longer word.
bool Has(const std::string& tail, const char* word) {
  return tail.find(word) != std::string::npos;
}

// One step of the split: the left half of the row one column left, the right half one right.
void SplitRow(ScreenModel& screen, int row) {
  for (int col = 1; col < kHalf; ++col) screen.Set(row, col, screen.At(row, col + 1));
  screen.Set(row, kHalf, kBlank);
  for (int col = ScreenModel::kCols; col > kHalf + 1; --col)
    screen.Set(row, col, screen.At(row, col - 1));
  screen.Set(row, kHalf + 1, kBlank);
}

}  // namespace

void DoorInit(Door& door) {
  const std::string& tail = door.run.commandTail;
  // Watching needs no configuration: only the sockets of the running nodes.
  if (Has(tail, "WATCH")) RunWatchTool(door, tail);
  ReadConfig(door);
  if (Has(tail, "SETUP")) {
    door.run.failStage = FailStage::kCommandLine;
    door.run.configName = SetupFileName(tail);
    RunSetupTool(door, door.run.configName);
    EndProgram();
  }
  if (Has(tail, "EDIT")) {
    door.term.localMode = true;
    RunDataEditor(door);
    ClearLocalScreen(door);
    EndProgram();
  }
  if (Has(tail, "IBBS")) {
    door.run.failStage = FailStage::kLeagueRun;
    RunLeagueProcessing(door);
    EndProgram();
  }

  if (Has(tail, "LOCAL")) {
    door.term.localMode = true;
  } else if (tail == "?") {
    ShowUsage(door);
  }
  door.term.fossilInUse = Has(tail, "FOSSIL");
  door.term.utf8Caller = Has(tail, "UTF8");
  door.run.splitSwitch = Has(tail, "SPLIT");
  door.run.aliasSwitch = Has(tail, "ALIAS");
  TakeCaller(door, ReadDropFile(door));
}

void SplitEffect(Door& door) {
  ScreenModel& screen = door.os.console.Screen();
  for (int step = 0; step < kSplitSteps; ++step) {
    for (int row = kSplitTop; row <= kSplitBottom; ++row) SplitRow(screen, row);
    door.os.console.Refresh();
  }
}

}  // namespace pr
