#include "door/file_operation.h"

namespace pr {

namespace {

constexpr int kMostLockRetries = 25;
constexpr double kSecondsPerDay = 86400;

}  // namespace

void WaitSeconds(Door& door, double seconds) {
  double last = door.os.clock.Now().secondOfDay;
  double waited = 0;
  // What was drawn and sent so far is shown while the door waits.
  door.os.console.Present();
  if (door.link) door.link->Flush();
  while (waited < seconds) {
    door.os.waiter.WaitForInput(seconds - waited, -1, -1);
    const double now = door.os.clock.Now().secondOfDay;
    waited += now >= last ? now - last : now + kSecondsPerDay - last;  // the day turned
    last = now;
  }
}

bool RetryAfter(Door& door, const DoorError& error, int retry) {
  if (error.Number() != kErrPermission || !door.config.multiNode) return false;
  WaitSeconds(door, 1);
  return retry <= kMostLockRetries;
}

}  // namespace pr
