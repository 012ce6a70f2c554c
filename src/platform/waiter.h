// Blocking waits: never a spinning loop.
#pragma once

namespace pr {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Blocks until one of the descriptors (-1 = none) is readable, outFd (-1 = none) can take
  // more output, or the seconds have passed; after CatchEndSignals also until SIGHUP or
  // SIGTERM comes (or came since the last wait).
  virtual void WaitForInputOrRoom(double seconds, int fdA, int fdB, int outFd) = 0;
  // Blocks until one of the descriptors (-1 = none) is readable or the seconds have passed.
  void WaitForInput(double seconds, int fdA, int fdB) { WaitForInputOrRoom(seconds, fdA, fdB, -1); }
  // From now on SIGHUP and SIGTERM do not end the process: they are noted, end the wait, and
  // TakeEndSignal reports them. A waiter that no signal reaches has nothing to catch.
  virtual void CatchEndSignals() {}
  // True when SIGHUP or SIGTERM came since the last call (after CatchEndSignals): the host
  // wants the visit over.
  virtual bool TakeEndSignal() { return false; }
};

}  // namespace pr
