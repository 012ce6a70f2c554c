#include "shell/setup_tool.h"

#include <array>

#include "door/text.h"
#include "term/output.h"

namespace pr {

namespace {

constexpr double kMostKeyWait = 300;

constexpr std::array<const char*, 14> kLineHelp = {
    " 1  the caller's line: STDIO, FD and a number, 1-4 (/dev/ttyS0-3) or a device",
    " 2  Y for a multi-node BBS, N otherwise",
    " 3  the BBS's name",
    " 4  the sysop's name",
    " 5  drop file: DOOR.SYS, CALLINFO.BBS, SFDOORS.DAT, DORINFO1.DEF, CHAIN.TXT",
    " 6  the drop file's directory, ending in a separator (%NAME% in multi-node)",
    " 7  LOG to keep PIP-RUSH.LOG, NOLOG not to",
    " 8  the plain-text bulletin to write",
    " 9  the ANSI bulletin to write",
    "10  the BBS software's name",
    "11  a one-line comment (50 characters)",
    "12  hands per day, 1-99",
    "13  extra days a caller may take on one date, 0-31",
    "14  the day of the month from which days ahead may be played (31 = never)",
};

// Returns on a key of the local keyboard, or after a while when nobody presses one.
void WaitForLocalKey(Door& door) {
  Console& console = door.os.console;
  if (console.InputFd() < 0) return;
  console.Present();
  double last = door.os.clock.Now().secondOfDay;
  for (double waited = 0; waited < kMostKeyWait;) {
    if (!console.ReadKey().empty()) return;
    // A terminal that hung up stays readable: waiting on it would spin.
    const int fd = console.InputFd();
    if (fd < 0) return;
    door.os.waiter.WaitForInput(kMostKeyWait - waited, fd, -1);
    const double now = door.os.clock.Now().secondOfDay;
    waited += now >= last ? now - last : now + 86400 - last;
    last = now;
  }
}

}  // namespace

std::string SetupFileName(const std::string& upperTail) {
  const size_t at = upperTail.find("SETUP");
  // Without the word, nothing of the tail names a file: a door started without its
  // configuration creates the one it reads.
  if (at == std::string::npos) return std::string(kFileBase) + ".CFG";
  std::string rest = upperTail;
  rest.replace(at, 5, "     ");
  rest = Trim(rest);
  return rest.empty() ? std::string(kFileBase) + ".CFG" : rest;
}

// The set-up form is not part of this copy of the door: the sysop is told how to write the
// file by hand instead.
void RunSetupTool(Door& door, const std::string& configName) {
  door.term.localMode = true;
  const std::string name = configName.substr(0, 50);
  ClearScreen(door);
  PutText(door, std::string(kGameTitle) + " Version " + kVersion + " set-up", At{1, 2},
          Colour{15, 0});
  const bool exists = door.os.files.Exists(configName);
  PutText(door,
          exists ? "Configuration file: " + name : "Configuration file " + name + " not found.",
          At{3, 2}, Colour{exists ? 7 : 14, 0});
  PutText(door, "This copy has no set-up form: write the file with a text editor,", At{4, 2},
          Colour{7, 0});
  PutText(door, "14 lines, one value a line, CR LF or LF line ends:", At{5, 2}, Colour{7, 0});
  for (size_t i = 0; i < kLineHelp.size(); ++i)
    PutText(door, kLineHelp[i], At{7 + static_cast<int>(i), 2}, Colour{7, 0});
  PutText(door, "Press any key...", At{22, 2}, Colour{15, 0});
  WaitForLocalKey(door);
}

}  // namespace pr
