// A pipe that a signal handler writes a byte to, so that a wait polling its reading end wakes
// for a signal that came just before the wait began.
#pragma once

namespace pr {

class WakePipe {
 public:
  // Opens the pipe, both ends non-blocking; false when it cannot (the waits then wake only
  // for signals that interrupt them).
  bool Open();
  // Async-signal-safe. A full pipe already holds a wake-up.
  void Wake() const;
  // Empties the pipe, so that a wait after this one does not wake for the same signal.
  void Drain() const;
  // The reading end, -1 when not open.
  int Fd() const { return read_; }

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace pr
