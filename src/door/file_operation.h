// The file operation unit: one open, its work and its close, run again after a sharing
// conflict in multi-node operation.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "door/door.h"
#include "platform/errors.h"

namespace pr {

// Blocks for the seconds given (to the millisecond), whatever arrives on the line or the keyboard
// meanwhile.
void WaitSeconds(Door& door, double seconds);

// Whether a failure of the retry'th attempt (1-based) of an operation begun at `start` (on
// the door's monotonic clock) may be tried again: a sharing conflict in multi-node
// operation, while the operation has not yet waited about 25 seconds in all. The first
// retry waits for the lock; any after it (a platform that does not wait) follow a pause of
// a few milliseconds.
bool RetryAfter(Door& door, const DoorError& error, int retry, double start);

// While it lives, the opens of the door's files wait for another node's lock (when `wait`)
// up to what is left of an operation's 25 seconds (in multi-node operation), taking it the
// moment it is let go, or fail at once (not `wait`); the wait set before comes back
// afterwards.
class LockWait {
 public:
  LockWait(Door& door, double start, bool wait);
  ~LockWait();
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

 private:
  Door& door_;
  double before_;
};

// Runs one file operation (open, work, close) and runs it again from its start after each
// sharing conflict that RetryAfter allows; any other failure goes on to the error trap.
template <class Operation>
auto FileOperation(Door& door, Operation&& operation) {
  const double start = door.os.clock.Monotonic();
  for (int retry = 1;; ++retry) {
    try {
      // The first attempt takes a free lock at once; a retry waits for the held one.
      LockWait wait(door, start, retry > 1);
      return operation();
    } catch (const DoorError& error) {
      if (!RetryAfter(door, error, retry, start)) throw;
    }
  }
}

// Replaces the file whole, in one file operation: written beside it at `beside` (made anew,
// with the lock of `kind`), on the disk, then renamed over it while the lock still keeps
// other nodes off the scratch file. A reader sees the old file or the new one, never half of
// one, and a write that fails (a full disk) leaves the old one and removes this operation's
// scratch file; another node's, whose creation was refused, stays.
void ReplaceFileWhole(Door& door, const std::string& name, const std::string& beside,
                      std::string_view text, OpenKind kind, bool multiNode);

}  // namespace pr
