// The game's random generator.
#pragma once

namespace pr {

class Random {
 public:
  virtual ~Random() = default;
  // Starts a new sequence from the time of day (seconds since midnight with fraction).
  virtual void Reseed(double secondOfDay) = 0;
  // Next value, uniform in [0, 1).
  virtual double Next() = 0;
};

}  // namespace pr
