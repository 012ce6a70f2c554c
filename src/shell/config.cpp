#include "shell/config.h"

#include <optional>

#include "platform/errors.h"
#include "shell/error_trap.h"
#include "shell/main_flow.h"
#include "door/numbers.h"
#include "shell/setup_tool.h"
#include "door/text.h"

namespace pr {

namespace {

constexpr size_t kDoorLines = 11;
constexpr size_t kAllLines = 14;
constexpr size_t kCommentWidth = 50;

std::string ConfigName() { return std::string(kFileBase) + ".CFG"; }

// Lines are taken whole, however long: a sysop's editor may write any length, and nothing
// else in the file tells where a value would end.
std::vector<std::string> ReadConfigLines(Door& door, OpenKind kind, size_t needed,
                                         bool setStage) {
  return FileOperation(door, [&] {
    auto file = door.os.files.Open(ConfigName(), OpenMode::kRead, kind, door.config.multiNode);
    if (setStage) door.run.failStage = FailStage::kConfig;
    std::vector<std::string> lines = SplitLines(file->ReadAll());
    if (lines.size() < needed) throw DoorError(kErrPastEnd, ConfigName() + " is too short");
    return lines;
  });
}

// The variable named by the first "%...%" reference of text, with where the reference
// starts and its length; nothing when text has no "%". An unclosed reference stops the
// door start.
struct Reference {
  size_t at;
  size_t length;
  std::string value;  // trimmed; empty when the variable is not set
};

std::optional<Reference> FindReference(Door& door, const std::string& text) {
  const size_t open = text.find('%');
  if (open == std::string::npos) return std::nullopt;
  const size_t close = text.find('%', open + 1);
  if (close == std::string::npos) StageStop(door);
  const std::string name = text.substr(open + 1, close - open - 1);
  return Reference{open, close - open + 1, Trim(door.os.env.Get(name).value_or(""))};
}

void ResolveReferences(Door& door) {
  DoorConfig& config = door.config;
  if (auto ref = FindReference(door, config.portSetting); ref && !ref->value.empty())
    config.portSetting = ref->value;
  if (auto ref = FindReference(door, config.dropFilePath)) {
    // The node named on the command line stands for the variable, set or not.
    const std::string node = door.run.nodeWord.value_or(ref->value);
    if (node.empty()) return;
    config.dropFilePath.replace(ref->at, ref->length, node);
    door.caller.nodeText = node;
  }
}

// The drop file named on the command line, taken as typed, stands for lines 5 and 6.
void TakeDropFileWord(DoorConfig& config, const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  config.dropFileName = slash == std::string::npos ? path : path.substr(slash + 1);
  config.dropFilePath = path;
}

}  // namespace

int ClampHandsPerDay(int value) {
  if (value < 1) return 1;
  if (value > 99) return 99;
  return value;
}

int ClampExtraDaysPerDay(int value) {
  if (value < 1) return 0;
  if (value > 31) return 1;
  return value;
}

int ClampPlayAheadStartDay(int value) { return value < 1 || value > 31 ? 31 : value; }

void ReadConfig(Door& door) {
  if (!door.os.files.Exists(ConfigName())) {
    // The form opens by itself only for the sysop at his console: whoever else holds the
    // terminal of a door could write the configuration (and the files it names).
    const std::string& tail = door.run.commandTail;
    if (tail.find("SETUP") == std::string::npos && tail.find("LOCAL") == std::string::npos)
      StopWithoutConfiguration(door);
    door.run.failStage = FailStage::kCommandLine;
    door.run.configName = SetupFileName(door.run.commandTail);
    RunSetupTool(door, door.run.configName);
    EndProgram();
  }
  const std::vector<std::string> lines = ReadConfigLines(door, OpenKind::kPlain, kDoorLines, true);
  auto line = [&](int n) { return Trim(lines[static_cast<size_t>(n - 1)]); };
  // The lines the door shows to callers and writes to the log: control bytes blanked.
  auto shown = [&](int n) { return Trim(BlankControlBytes(lines[static_cast<size_t>(n - 1)])); };

  DoorConfig& config = door.config;
  config.portSetting = line(1);
  config.multiNode = UpperCase(line(2)) == "Y";
  config.bbsName = shown(3);
  config.sysopName = shown(4);
  config.dropFileName = line(5);
  config.dropFilePath = line(6) + line(5);
  config.keepLog = UpperCase(line(7)) == "LOG";
  config.asciiBulletin = line(8);
  config.ansiBulletin = line(9);
  config.bbsType = shown(10);
  config.comment = shown(11).substr(0, kCommentWidth);
  if (config.multiNode) ResolveReferences(door);
  if (door.run.dropFileWord) TakeDropFileWord(config, *door.run.dropFileWord);
}

void ReadGameSettings(Door& door) {
  const std::vector<std::string> lines = ReadConfigLines(door, OpenKind::kShared, kAllLines, false);
  DoorConfig& config = door.config;
  config.handsPerDay = ClampHandsPerDay(ReadWholeNumber(Trim(lines[11])));
  config.extraDaysPerDay = ClampExtraDaysPerDay(ReadWholeNumber(Trim(lines[12])));
  config.playAheadStartDay = ClampPlayAheadStartDay(ReadWholeNumber(lines[13]));
}

}  // namespace pr
