// The real services on Windows that meet the caller and the sysop: the caller's line, the
// waits, the console and the watch (the others: win32.h).
#pragma once

#include <memory>

#include "platform/platform.h"

namespace pr {

// The caller's line on the socket handle a host passes in DOOR32.SYS (inherited).
std::unique_ptr<LinkOpener> MakeLinkOpener();
// One wait on the handles the line and the console give (win32_wait.h), the timers, and the
// ending events once caught (CTRL_CLOSE, CTRL_BREAK, CTRL_C, logoff, shutdown).
std::unique_ptr<Waiter> MakeEventWaiter();
// The sysop's console: the screen model drawn in the Windows console's cells and colours, its
// keyboard read as key events; the console's modes and screen buffer are given back on every
// way out. Without a console (a host that starts the door detached) it keeps the model only.
std::unique_ptr<Console> MakeWin32Console();
// The doors of the door directory to watch, through their named pipes (win32_watch.h): only
// a door of this user or of an administrator is reached.
std::unique_ptr<NodeWatch> MakeNodeWatch();

}  // namespace pr
