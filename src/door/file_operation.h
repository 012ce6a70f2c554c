// The file operation unit: one open, its work and its close, run again after a sharing
// conflict in multi-node operation.
#pragma once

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

}  // namespace pr
