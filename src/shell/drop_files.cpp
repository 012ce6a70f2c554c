#include "shell/drop_files.h"

#include <algorithm>
#include <vector>

#include "platform/errors.h"
#include "shell/error_trap.h"
#include "door/numbers.h"
#include "door/text.h"
#include "term/comm_link.h"
#include "term/status_lines.h"

namespace pr {

namespace {

constexpr size_t kMostLines = 60;
constexpr int kMostMinutes = 99;
// Far below any time a caller could be given; keeps the seconds in range for absurd values.
constexpr int kLeastMinutes = -9999;
constexpr int kSecondsPerDay = 86400;
constexpr int kMidnightMargin = 5;

// The drop file's lines, numbered from 1; a line the file does not have reads as empty.
class DropLines {
 public:
  explicit DropLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  const std::string& operator[](int n) const {
    static const std::string kEmpty;
    return n >= 1 && static_cast<size_t>(n) <= lines_.size() ? lines_[static_cast<size_t>(n - 1)]
                                                             : kEmpty;
  }

 private:
  std::vector<std::string> lines_;
};

// What a drop file tells about the caller.
struct DropValues {
  std::string name;
  int minutes = 0;
  bool ansi = false;
  bool rip = false;
  bool local = false;
  std::string speed;
};

// The alias when it was asked for and is not blank, otherwise the name.
std::string NameOrAlias(const std::string& name, const std::string& alias, bool useAlias) {
  return useAlias && !Trim(alias).empty() ? alias : name;
}

std::string CallInfoSpeed(int code) {
  static constexpr const char* kSpeeds[] = {"2400", "300",   "1200",  "9600",
                                            "19200", "LOCAL", "38400", "57400"};
  return code >= 0 && code <= 7 ? kSpeeds[code] : "";
}

DropValues ReadCallInfo(const DropLines& line) {
  return DropValues{line[1], ReadWholeNumber(line[5]), line[6] == "COLOR", false,
                    line[28] == "LOCAL", CallInfoSpeed(ReadWholeNumber(line[2]))};
}

DropValues ReadSfDoors(const DropLines& line) {
  return DropValues{line[2], ReadWholeNumber(line[7]), UpperCase(Trim(line[10])) == "TRUE",
                    false, ReadWholeNumber(line[5]) == 0, Trim(line[5])};
}

DropValues ReadDoorSys(const DropLines& line, bool alias) {
  const bool rip = line[20] == "RIP";
  return DropValues{NameOrAlias(line[10], line[36], alias), ReadWholeNumber(line[19]),
                    line[20] == "GR" || rip, rip, line[1] == "COM0:", Trim(line[2])};
}

DropValues ReadChainTxt(const DropLines& line, bool alias) {
  return DropValues{NameOrAlias(line[3], line[2], alias), ReadWholeNumber(line[16]) / 60,
                    ReadWholeNumber(line[14]) == 1, false, line[20] == "KB", Trim(line[20])};
}

// The speed is left out: it is taken after the caller's time is set (see DorinfoSpeed).
DropValues ReadDorinfo(const DropLines& line) {
  return DropValues{Trim(line[7]) + " " + Trim(line[8]), ReadWholeNumber(line[12]),
                    line[10] != "0", false, line[4] == "COM0", ""};
}

// Line 5 reads like "19200 BAUD,N,8,1"; a line without a blank cannot be cut.
std::string DorinfoSpeed(const DropLines& line) {
  const size_t blank = line[5].find(' ');
  if (blank == std::string::npos) throw DoorError(kErrIllegalCall, "drop file speed line");
  return Trim(line[5].substr(0, blank));
}

enum class DropFormat { kUnknown, kCallInfo, kSfDoors, kDoorSys, kChainTxt, kDorinfo };

DropFormat FormatOf(const std::string& fileName) {
  const std::string name = UpperCase(fileName);
  if (name == "CALLINFO.BBS") return DropFormat::kCallInfo;
  if (name == "SFDOORS.DAT") return DropFormat::kSfDoors;
  if (name == "DOOR.SYS") return DropFormat::kDoorSys;
  if (name == "CHAIN.TXT") return DropFormat::kChainTxt;
  if (name.rfind("DORINFO", 0) == 0) return DropFormat::kDorinfo;
  return DropFormat::kUnknown;
}

// A path naming a directory (no file name configured) is no drop file.
bool DropFileExists(Door& door, const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return false;
  return door.os.files.Exists(path);
}

std::vector<std::string> ReadDropLines(Door& door) {
  return FileOperation(door, [&] {
    auto file = door.os.files.Open(door.config.dropFilePath, OpenMode::kRead, OpenKind::kShared,
                                   door.config.multiNode);
    door.run.failStage = 4;
    std::vector<std::string> lines = SplitLines(file->ReadAll());
    // No format reads past line 36; further lines are dropped.
    if (lines.size() > kMostLines) lines.resize(kMostLines);
    return lines;
  });
}

void SetUpLocalPlayer(Door& door) {
  door.caller.userName = door.run.aliasSwitch ? "SYSOP" : UpperCase(door.config.sysopName);
  door.caller.speedText = "Local";
  SetCallerTime(door, kMostMinutes);
}

}  // namespace

void ReadDropFile(Door& door) {
  if (door.term.localMode) {
    SetUpLocalPlayer(door);
    return;
  }
  DoorConfig& config = door.config;
  const size_t slash = config.portSetting.find('/');
  if (slash != std::string::npos) {
    config.irqSetting = config.portSetting.substr(slash + 1);
    config.portSetting.erase(slash);
  } else {
    config.irqSetting.clear();
  }

  if (!DropFileExists(door, config.dropFilePath)) {
    door.run.failStage = 3;
    StageStop(door);
  }
  const DropLines line(ReadDropLines(door));

  const bool alias = door.run.aliasSwitch;
  const DropFormat format = FormatOf(config.dropFileName);
  DropValues values;
  switch (format) {
    case DropFormat::kCallInfo: values = ReadCallInfo(line); break;
    case DropFormat::kSfDoors: values = ReadSfDoors(line); break;
    case DropFormat::kDoorSys: values = ReadDoorSys(line, alias); break;
    case DropFormat::kChainTxt: values = ReadChainTxt(line, alias); break;
    case DropFormat::kDorinfo: values = ReadDorinfo(line); break;
    case DropFormat::kUnknown:
      door.run.failStage = 10;
      throw DoorError(kErrDoorRaised, "drop file format of " + config.dropFileName);
  }

  door.term.localMode = values.local;
  door.term.callerDisplay = values.ansi ? 1 : 0;
  door.caller.ripGraphics = values.rip;
  SetCallerTime(door, values.minutes);
  if (values.local) {
    door.caller.speedText = "Local";
  } else {
    door.caller.speedText = format == DropFormat::kDorinfo ? DorinfoSpeed(line) : values.speed;
  }
  door.caller.userName = UpperCase(Trim(values.name));
  if (!values.local) OpenCommLink(door);
}

void SetCallerTime(Door& door, int minutes) {
  door.run.failStage = 8;
  minutes = std::clamp(minutes, kLeastMinutes, kMostMinutes);
  CallerInfo& caller = door.caller;
  const int now = NowSecond(door);
  caller.secondsLeft = minutes * 60 - kMidnightMargin;
  const int untilMidnight = kSecondsPerDay - now - kMidnightMargin;
  if (door.config.multiNode && untilMidnight < caller.secondsLeft) {
    caller.adjustedMinutes = static_cast<int32_t>(RoundHalfEven(untilMidnight / 60.0));
    caller.secondsLeft = untilMidnight;
    caller.endTime = kSecondsPerDay - kMidnightMargin;
  } else {
    caller.adjustedMinutes = 0;
    caller.endTime = now + caller.secondsLeft;
  }
  caller.startTime = now;
}

}  // namespace pr
