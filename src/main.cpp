// Entry: builds the real platform and runs the door in the working directory.
#include <string>

#include "door/door.h"
#include "shell/main_flow.h"
#include "term/screens/connect_term.h"
#ifdef _WIN32
#include "platform/win32.h"
#include "platform/win32_line.h"
#else
#include "platform/posix.h"
#endif

int main(int argc, char** argv) {
  std::string tail;
  // The program's own name is skipped and the arguments are joined by single spaces, so RunProgram
  // gets one string; without arguments it stays empty.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
#ifdef _WIN32
  auto console = pr::MakeWin32Console();
  auto files = pr::MakeWin32FileSystem(".");
  auto waiter = pr::MakeEventWaiter();
#else
  auto console = pr::MakeTerminalConsole(pr::kGameTitle);
  auto files = pr::MakePosixFileSystem(".");
  auto waiter = pr::MakePollWaiter();
#endif
  auto clock = pr::MakeSystemClock();
  auto random = pr::MakeRandom();
  auto env = pr::MakeProcessEnvironment();
  auto links = pr::MakeLinkOpener();
  auto watch = pr::MakeNodeWatch();
  // Platform is built from the objects themselves, which the pointers above go on owning. Declared
  // earlier, they are destroyed after the door, so it can use them to its end.
  pr::Platform platform{*clock, *files, *console, *waiter, *random, *env, *links, *watch};
  pr::Door door(platform);
  pr::ConnectTerm(door);
  return pr::RunProgram(door, tail);
}
