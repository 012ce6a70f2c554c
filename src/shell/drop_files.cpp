#include "shell/drop_files.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "door/numbers.h"
#include "door/port_setting.h"
#include "door/text.h"
#include "platform/errors.h"
#include "shell/error_trap.h"
#include "term/keys/status_lines.h"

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
  int Count() const { return static_cast<int>(lines_.size()); }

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

// What only DOOR32.SYS tells: the node and the caller's line.
struct Handover {
  std::optional<std::string> node;
  std::optional<PortTarget> line;
};

// The alias when it was asked for and is not blank as shown, otherwise the name.
std::string NameOrAlias(const std::string& name, const std::string& alias, bool useAlias) {
  return useAlias && !Trim(BlankControlBytes(alias)).empty() ? alias : name;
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

// The last line DOOR32.SYS must have: the node.
constexpr int kDoor32Lines = 11;
constexpr int kMostDigits = 9;

// Comm type "1" is a line the host has decoded (serial, or a connection it speaks for the
// door), "2" a telnet connection the door speaks telnet on.
std::optional<Telnet> Door32Telnet(const std::string& commType) {
  if (commType == "1") return Telnet::kNever;
  if (commType == "2") return Telnet::kAlways;
  return std::nullopt;
}

// Line 2's descriptor -1: hosts that run the door on the caller's own standard input/output
// write it so.
constexpr const char* kStandardLine = "-1";

// The inherited descriptor of line 2, which must be open.
int Door32Descriptor(Door& door, const std::string& text) {
  const bool digits = !text.empty() && text.size() <= kMostDigits &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const int fd = digits ? std::stoi(text) : -1;
  if (fd < 0 || door.os.links.Inspect(fd) == Inherited::kClosed)
    throw DoorError(kErrBadFileNumber, "DOOR32.SYS descriptor \"" + text + "\" is not open");
  return fd;
}

// The line line 2 names: an inherited descriptor, or standard input/output for -1.
PortTarget Door32Line(Door& door, const std::string& fdText) {
  PortTarget port;
  port.setting = "DOOR32.SYS descriptor " + fdText;
  if (fdText == kStandardLine) {
    for (const std::string number : {"0", "1"}) Door32Descriptor(door, number);
    port.kind = PortTarget::Kind::kStdio;
  } else {
    port.kind = PortTarget::Kind::kDescriptor;
    port.fd = Door32Descriptor(door, fdText);
  }
  return port;
}

// Comm type 0 is a local caller. A short file or another comm type fails the reading.
DropValues ReadDoor32(const DropLines& line, bool alias) {
  if (line.Count() < kDoor32Lines)
    throw DoorError(kErrPastEnd, "DOOR32.SYS has " + std::to_string(line.Count()) + " lines");
  const std::string commType = Trim(line[1]);
  if (commType != "0" && !Door32Telnet(commType))
    throw DoorError(kErrIllegalCall, "DOOR32.SYS comm type \"" + commType + "\"");
  return DropValues{NameOrAlias(line[6], line[7], alias),
                    ReadWholeNumber(line[9]),
                    ReadWholeNumber(line[10]) >= 1,
                    false,
                    commType == "0",
                    Trim(line[3])};
}

// A remote caller's line is the descriptor of line 2.
Handover Door32Handover(Door& door, const DropLines& line) {
  Handover handover;
  if (const std::string node = Trim(line[11]); !node.empty()) handover.node = node;
  if (const std::optional<Telnet> telnet = Door32Telnet(Trim(line[1]))) {
    PortTarget port = Door32Line(door, Trim(line[2]));
    port.telnet = *telnet;
    handover.line = port;
  }
  return handover;
}

// Line 5 reads like "19200 BAUD,N,8,1"; a line without a blank cannot be cut.
std::optional<std::string> DorinfoSpeed(const DropLines& line) {
  const size_t blank = line[5].find(' ');
  if (blank == std::string::npos) return std::nullopt;
  return Trim(line[5].substr(0, blank));
}

enum class DropFormat { kUnknown, kCallInfo, kSfDoors, kDoorSys, kDoor32, kChainTxt, kDorinfo };

DropFormat FormatOf(const std::string& fileName) {
  const std::string name = UpperCase(fileName);
  if (name == "CALLINFO.BBS") return DropFormat::kCallInfo;
  if (name == "SFDOORS.DAT") return DropFormat::kSfDoors;
  if (name == "DOOR.SYS") return DropFormat::kDoorSys;
  if (name == "DOOR32.SYS") return DropFormat::kDoor32;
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
    door.run.failStage = FailStage::kDropFile;
    std::vector<std::string> lines = SplitLines(file->ReadAll());
    // No format reads past line 36; further lines are dropped.
    if (lines.size() > kMostLines) lines.resize(kMostLines);
    return lines;
  });
}

DropCaller LocalPlayer(const Door& door) {
  return DropCaller{.userName = door.run.aliasSwitch ? "SYSOP" : UpperCase(door.config.sysopName),
                    .minutes = kMostMinutes,
                    .ansi = false,
                    .rip = false,
                    .local = true,
                    .speedText = "Local",
                    .nodeText = std::nullopt,
                    .line = std::nullopt};
}

// The port part of the setting stays in portSetting, the text after the "/" that ends it is
// the IRQ part.
void SplitPortSetting(DoorConfig& config) {
  PortAndIrq parts = SplitIrqPart(config.portSetting);
  config.portSetting = std::move(parts.port);
  config.irqSetting = std::move(parts.irq);
}

}  // namespace

DropCaller ReadDropFile(Door& door) {
  if (door.term.localMode) return LocalPlayer(door);
  DoorConfig& config = door.config;
  SplitPortSetting(config);

  if (!DropFileExists(door, config.dropFilePath)) {
    door.run.failStage = FailStage::kDropFileMissing;
    StageStop(door);
  }
  const DropLines line(ReadDropLines(door));

  const bool alias = door.run.aliasSwitch;
  const DropFormat format = FormatOf(config.dropFileName);
  DropValues values;
  Handover handover;
  switch (format) {
    case DropFormat::kCallInfo: values = ReadCallInfo(line); break;
    case DropFormat::kSfDoors: values = ReadSfDoors(line); break;
    case DropFormat::kDoorSys: values = ReadDoorSys(line, alias); break;
    case DropFormat::kDoor32:
      values = ReadDoor32(line, alias);
      handover = Door32Handover(door, line);
      break;
    case DropFormat::kChainTxt: values = ReadChainTxt(line, alias); break;
    case DropFormat::kDorinfo: values = ReadDorinfo(line); break;
    case DropFormat::kUnknown:
      door.run.failStage = FailStage::kDropFormat;
      throw DoorError(kErrDoorRaised, "drop file format of " + config.dropFileName);
  }

  // What the drop file says is shown to callers and written to the log and the player file:
  // its control bytes are blanked before anything else reads it.
  DropCaller caller{.userName = UpperCase(Trim(BlankControlBytes(values.name))),
                    .minutes = values.minutes,
                    .ansi = values.ansi,
                    .rip = values.rip,
                    .local = values.local,
                    .speedText = values.speed,
                    .nodeText = handover.node,
                    .line = handover.line};
  if (values.local) {
    caller.speedText = "Local";
  } else if (format == DropFormat::kDorinfo) {
    caller.speedText = DorinfoSpeed(line);
  }
  if (caller.speedText) caller.speedText = Trim(BlankControlBytes(*caller.speedText));
  if (caller.nodeText) caller.nodeText = Trim(BlankControlBytes(*caller.nodeText));
  return caller;
}

void TakeCaller(Door& door, const DropCaller& caller) {
  door.term.localMode = caller.local;
  door.term.callerDisplay = caller.ansi ? Display::kColour : Display::kNoAnsi;
  door.caller.ripGraphics = caller.rip;
  door.caller.line = caller.line;
  if (caller.nodeText) door.caller.nodeText = *caller.nodeText;
  SetCallerTime(door, caller.minutes);
  // Only now does an unreadable speed fail: the caller's time is already set.
  if (!caller.speedText) throw DoorError(kErrIllegalCall, "drop file speed line");
  door.caller.speedText = *caller.speedText;
  door.caller.userName = caller.userName;
}

void SetCallerTime(Door& door, int minutes) {
  door.run.failStage = FailStage::kCallerTime;
  minutes = std::clamp(minutes, kLeastMinutes, kMostMinutes);
  CallerInfo& caller = door.caller;
  const int now = NowSecond(door.os.clock);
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
