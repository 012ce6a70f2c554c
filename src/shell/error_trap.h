// The program-wide error trap: every run-time failure ends here.
#pragma once

#include <type_traits>
#include <utility>

#include "platform/errors.h"
#include "shell/door.h"

namespace pr {

// Ends the run for a failure: the stage message of failStage, or the fatal report.
[[noreturn]] void ErrorTrap(Door& door, const DoorError& error);
[[noreturn]] void FatalReport(Door& door, int errorNumber);
// Stops the door start with the message of the current failStage.
[[noreturn]] void StageStop(Door& door);
// The text the fatal report shows for an error number.
const char* ErrorText(int errorNumber);

// Waits one second after a sharing conflict in multi-node operation; throws the error on
// when it may not be retried (single-node, or the 26th conflict of one operation).
void SharingConflict(Door& door, const DoorError& error);
// Marks a file operation as finished: the next one has its own 25 retries.
inline void FileOperationDone(Door& door) { door.run.lockRetries = 0; }

// Runs one file operation (open, work, close) and runs it again from its start after each
// sharing conflict, as SharingConflict allows.
template <class Operation>
auto FileOperation(Door& door, Operation&& operation) {
  for (;;) {
    try {
      if constexpr (std::is_void_v<decltype(operation())>) {
        operation();
        FileOperationDone(door);
        return;
      } else {
        auto result = operation();
        FileOperationDone(door);
        return result;
      }
    } catch (const DoorError& error) {
      SharingConflict(door, error);
    }
  }
}

}  // namespace pr
