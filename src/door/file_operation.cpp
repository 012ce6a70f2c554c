#include "door/file_operation.h"

#include <algorithm>

namespace pr {

namespace {

// Below this a wait is over: a clock's rounding must not leave a wait without end.
constexpr double kWaitResolution = 0.001;
// A held file is tried again within milliseconds, for about 25 seconds in all: the first
// pauses are shortest, since most holds last only one other node's file operation.
constexpr double kFirstPause = 0.002;
constexpr double kLongestPause = 0.02;
constexpr double kMostLockWait = 25;

double PauseBefore(int retry) { return std::min(kFirstPause * retry, kLongestPause); }

double LockWaitLeft(Door& door, double start) {
  return kMostLockWait - (door.os.clock.Monotonic() - start);
}

// What was drawn and sent so far is shown while the door waits.
void ShowWhatWasSent(Door& door) {
  door.os.console.Present();
  if (door.link) door.link->Flush();
}

}  // namespace

void WaitSeconds(Door& door, double seconds) {
  // Measured on the monotonic clock: neither midnight nor a change of the system time
  // lengthens or cuts the wait.
  const double start = door.os.clock.Monotonic();
  ShowWhatWasSent(door);
  for (double left = seconds; left >= kWaitResolution;
       left = seconds - (door.os.clock.Monotonic() - start))
    door.os.waiter.WaitForInput(left, -1, -1);
}

bool RetryAfter(Door& door, const DoorError& error, int retry, double start) {
  if (error.Number() != kErrPermission || !door.config.multiNode || error.IsRefusal())
    return false;
  // The first retry waits for the lock itself, with the screens shown first; where the
  // platform does not wait, the next ones pause.
  if (retry == 1) {
    ShowWhatWasSent(door);
    return LockWaitLeft(door, start) > 0;
  }
  const double pause = PauseBefore(retry - 1);
  if (pause > LockWaitLeft(door, start) + 1e-9) return false;
  WaitSeconds(door, pause);
  return true;
}

LockWait::LockWait(Door& door, double start, bool wait)
    : door_(door),
      before_(door.os.files.SetLockWait(
          wait && door.config.multiNode ? std::max(0.0, LockWaitLeft(door, start)) : 0)) {}

LockWait::~LockWait() { door_.os.files.SetLockWait(before_); }

void ReplaceFileWhole(Door& door, const std::string& name, const std::string& beside,
                      std::string_view text, OpenKind kind, bool multiNode) {
  FileOperation(door, [&] {
    std::unique_ptr<File> file;
    try {
      file = door.os.files.Open(beside, OpenMode::kScratch, kind, multiNode);
      file->WriteAt(0, text);
      file->Sync();
      door.os.files.Rename(beside, name);
    } catch (const DoorError&) {
      if (file && door.os.files.Exists(beside)) door.os.files.Remove(beside);
      throw;
    }
  });
}

}  // namespace pr
