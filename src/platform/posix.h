// The real services on a POSIX system.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace pr {

// Files of the door directory root (relative names are taken there).
std::unique_ptr<FileSystem> MakePosixFileSystem(const std::filesystem::path& root);
std::unique_ptr<Clock> MakeSystemClock();
std::unique_ptr<Random> MakeRandom();
std::unique_ptr<Environment> MakeProcessEnvironment();
std::unique_ptr<Waiter> MakePollWaiter();
std::unique_ptr<LinkOpener> MakeLinkOpener();
// The watcher's side of the nodes' watch sockets in the working directory.
std::unique_ptr<NodeWatch> MakeNodeWatch();
// The sysop's console: mirrors the screen model to the controlling terminal (when standard
// input/output is one, and is not the caller's line) and reads its keyboard in raw mode. The
// terminal is restored on every way out, signals included. On a terminal smaller than the
// screen it draws one line instead, naming the program and the size it needs, until the
// terminal is resized (SIGWINCH) large enough.
std::unique_ptr<Console> MakeTerminalConsole(std::string_view program);

}  // namespace pr
