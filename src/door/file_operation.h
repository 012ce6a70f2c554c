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

// Whether a failure of the retry'th attempt (1-based) may be tried again: a sharing
// conflict in multi-node operation, after a pause of a few milliseconds, until about 25
// seconds of pauses have passed.
bool RetryAfter(Door& door, const DoorError& error, int retry);

// Runs one file operation (open, work, close) and runs it again from its start after each
// sharing conflict that RetryAfter allows; any other failure goes on to the error trap.
template <class Operation>
auto FileOperation(Door& door, Operation&& operation) {
  for (int retry = 1;; ++retry) {
    try {
      return operation();
    } catch (const DoorError& error) {
      if (!RetryAfter(door, error, retry)) throw;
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
