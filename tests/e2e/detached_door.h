// The real program started the way a host without a terminal starts a door: standard input
// a socket or /dev/null, standard output and standard error pipes, in a session of its own
// with no controlling terminal.
#pragma once

#include <string>

#include "door_process.h"

namespace pr::e2e {

enum class DetachedInput { kNull, kSocket };

struct DetachedEnd {
  ExitStatus status;  // kRunning when it had not ended within the time (it is killed then)
  std::string out;    // what it wrote to standard output
  std::string err;    // what it wrote to standard error
};

// Runs the program of the options (dir, args, fakeTime, env; the caller fields unused) to its
// end, for at most the seconds.
DetachedEnd RunDetached(const DoorOptions& options, DetachedInput input,
                        double seconds = kStepSeconds);

}  // namespace pr::e2e
