#include "shell/command_line.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "door/text.h"
#include "editor/data_editor.h"
#include "shell/config.h"
#include "shell/drop_files.h"
#include "shell/error_trap.h"
#include "shell/main_flow.h"
#include "shell/setup_tool.h"
#include "shell/watch_tool.h"
#include "standings/league_run.h"

namespace pr {

namespace {

constexpr int kSplitSteps = 40;
constexpr int kSplitTop = 3;
constexpr int kSplitBottom = 16;
constexpr int kHalf = ScreenModel::kCols / 2;
constexpr Cell kBlank{' ', 7};

constexpr size_t kLongestNode = 8;

// A word counts wherever it stands, also inside a longer word.
bool Has(const std::string& tail, const char* word) {
  return tail.find(word) != std::string::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where the blank-separated word that starts at or after from lies: [start, end).
struct WordSpan {
  size_t start;
  size_t end;
};

std::optional<WordSpan> NextWord(const std::string& text, size_t from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  if (from >= text.size()) return std::nullopt;
  size_t end = from;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  return WordSpan{from, end};
}

// A node is named as WATCH names it: letters and digits, a short word.
bool PlainNode(const std::string& node) {
  return !node.empty() && node.size() <= kLongestNode &&
         std::all_of(node.begin(), node.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// "?": the usage screen. It needs only the message library; a directory without one is no
// door directory, and plain lines say what the door needs instead.
[[noreturn]] void UsageOrWhatItNeeds(Door& door) {
  const std::string library = std::string(kFileBase) + ".SLB";
  if (!door.os.files.Exists(library)) {
    const std::string lines[] = {
        "There is no " + library + " here: pip-rush runs in its door directory, beside",
        library + " (its screens) and " + kFileBase + ".CFG (which pip-rush SETUP writes).",
        "Run pip-rush ? there to see its words.",
    };
    ClearLocalScreen(door);
    ScreenModel& screen = door.os.console.Screen();
    for (const std::string& line : lines) {
      screen.Write(line);
      screen.NewLine();
      door.os.console.Notice(line);
    }
    door.os.console.Refresh();
    EndProgram();
  }
  ShowUsage(door);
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

void TakeCommandTail(Door& door, const std::string& typed) {
  RunState& run = door.run;
  std::string tail = UpperCase(typed);
  std::string kept = typed;  // the same places as tail, in the letter case typed
  for (std::optional<WordSpan> word = NextWord(tail, 0); word;) {
    const std::string name = tail.substr(word->start, word->end - word->start);
    if (name != "NODE" && name != "DROP") {
      word = NextWord(tail, word->end);
      continue;
    }
    const std::optional<WordSpan> value = NextWord(tail, word->end);
    size_t end = word->end;
    if (!value) {
      run.tailFault = true;
    } else if (name == "NODE") {
      std::string node = tail.substr(value->start, value->end - value->start);
      run.tailFault = run.tailFault || !PlainNode(node);
      if (PlainNode(node)) run.nodeWord = std::move(node);
      end = value->end;
    } else {
      run.dropFileWord = kept.substr(value->start, value->end - value->start);
      end = value->end;
    }
    tail.erase(word->start, end - word->start);
    kept.erase(word->start, end - word->start);
    word = NextWord(tail, word->start);
  }
  run.commandTail = std::move(tail);
}

void DoorInit(Door& door) {
  const std::string& tail = door.run.commandTail;
  if (tail == "?") UsageOrWhatItNeeds(door);
  // Watching needs no configuration: only the sockets of the running nodes. SETUP is tested
  // first, so that SETUP WATCH.CFG sets up that file.
  if (Has(tail, "WATCH") && !Has(tail, "SETUP")) RunWatchTool(door, tail);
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
    RunLeagueUpdate(door);
    EndProgram();
  }

  // A NODE or DROP the door cannot take: the usage says how they are written.
  if (door.run.tailFault) {
    door.run.failStage = FailStage::kCommandLine;
    StageStop(door);
  }

  if (Has(tail, "LOCAL")) door.term.localMode = true;
  door.term.fossilInUse = Has(tail, "FOSSIL");
  door.term.utf8Caller = Has(tail, "UTF8");
  door.run.splitSwitch = Has(tail, "SPLIT");
  door.run.aliasSwitch = Has(tail, "ALIAS");
  TakeCaller(door, ReadDropFile(door));
  // The node the host names on the command line is this node, whatever the drop file says.
  if (door.run.nodeWord) door.caller.nodeText = *door.run.nodeWord;
}

void SplitEffect(Door& door) {
  ScreenModel& screen = door.os.console.Screen();
  for (int step = 0; step < kSplitSteps; ++step) {
    for (int row = kSplitTop; row <= kSplitBottom; ++row) SplitRow(screen, row);
    door.os.console.Refresh();
  }
}

}  // namespace pr
