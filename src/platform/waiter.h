// Blocking waits: never a spinning loop.
#pragma once

namespace pr {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Blocks until one of the descriptors (-1 = none) is readable, outFd (-1 = none) can take
  // more output, or the seconds have passed.
  virtual void WaitForInputOrRoom(double seconds, int fdA, int fdB, int outFd) = 0;
  // Blocks until one of the descriptors (-1 = none) is readable or the seconds have passed.
  void WaitForInput(double seconds, int fdA, int fdB) { WaitForInputOrRoom(seconds, fdA, fdB, -1); }
};

}  // namespace pr
