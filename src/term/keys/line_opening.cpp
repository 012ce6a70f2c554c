#include "term/keys/line_opening.h"

#include <string>
#include <string_view>

#include "door/port_setting.h"
#include "platform/errors.h"
#include "term/keys/keys.h"

namespace pr {

namespace {

// A plain console line on the local screen, outside the output layer.
void ConsoleLine(Door& door, std::string_view text) {
  ScreenModel& screen = door.os.console.Screen();
  screen.Write(text);
  screen.NewLine();
  door.os.console.Refresh();
}

// The line to open: the one the drop file handed over, else the one of the port setting.
PortTarget PortOf(Door& door) {
  if (door.caller.line) return *door.caller.line;
  if (door.term.fossilInUse) return FossilPort(door.config.portSetting);
  PortTarget port = ParsePortSetting(door.config.portSetting);
  if (port.kind == PortTarget::Kind::kAddress)
    port = ResolvePortAddress(port, door.os.links.SerialDevices());
  return port;
}

// The status a FOSSIL driver answers: kFossilAnswer when the line is open and is a terminal,
// a socket or a pipe, 0 otherwise.
int FossilStatus(Door& door, const PortTarget& port) {
  auto serves = [&](int fd) {
    const Inherited kind = door.os.links.Inspect(fd);
    return kind == Inherited::kTerminal || kind == Inherited::kSocket || kind == Inherited::kPipe;
  };
  switch (port.kind) {
    case PortTarget::Kind::kStdio:
      return serves(0) && serves(1) ? kFossilAnswer : 0;
    case PortTarget::Kind::kDescriptor:
      return serves(port.fd) ? kFossilAnswer : 0;
    default:
      return 0;
  }
}

// Also handed to the console as a notice: with no terminal of its own it keeps them where a
// host keeps its doors' messages.
void FossilLine(Door& door, const std::string& text) {
  ConsoleLine(door, text);
  door.os.console.Notice(text);
}

[[noreturn]] void NoFossilDriver(Door& door, int status) {
  FossilLine(door, "Fossil Error #" + std::to_string(status) + " / Shutting Down Door...");
  FossilLine(door, "Try Door Using Standard COM Port Addressing...");
  Delay(door, 5);
  // A fatal error, not a failure of the door start that a stage message explains.
  door.run.failStage = FailStage::kNone;
  throw DoorError(kErrDoorRaised,
                  "no FOSSIL driver answered on \"" + door.config.portSetting + "\"");
}

}  // namespace

void OpenCommLink(Door& door) {
  // From here on a visit is on: a host that hangs the caller's terminal up or tells the door
  // to stop (SIGHUP, SIGTERM) ends it as a lost carrier, at the next carrier check.
  if (door.term.localMode) {
    door.os.waiter.CatchEndSignals();
    return;
  }
  const LinkRequest request{PortOf(door), door.config.irqSetting, door.term.fossilInUse};
  if (door.term.fossilInUse) {
    if (const int status = FossilStatus(door, request.port); status != kFossilAnswer)
      NoFossilDriver(door, status);
  }
  door.os.waiter.CatchEndSignals();
  // The BBS handed the caller over on our own standard input/output: the terminal there is
  // the caller's, not the sysop's. Another inherited descriptor leaves the console alone.
  if (IsOwnStandardLine(request.port)) door.os.console.ReleaseTerminal();
  door.link = door.os.links.Open(request);
  if (!door.link) return;  // a port setting that names no port: nothing reaches the caller
  // The caller is on a line of his own: the sysop closing his terminal must not end the call.
  if (!IsOwnStandardLine(request.port)) door.os.console.OutliveTerminal();
  // A caller who never gets as far as a key is timed out from here.
  door.term.lastActivity = door.os.clock.Monotonic();
  if (door.term.fossilInUse) {
    FossilLine(door, "Using Dectected Fossil...");
    Delay(door, 1);
  }
  door.term.portOpen = true;
}

}  // namespace pr
