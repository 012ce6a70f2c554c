// Blocking waits: never a spinning loop.
#pragma once

namespace pr {

class Waiter {
 public:
  virtual ~Waiter() = default;
  // Blocks until one of the descriptors (-1 = none) is readable or the seconds have passed.
  virtual void WaitForInput(double seconds, int fdA, int fdB) = 0;
};

}  // namespace pr
