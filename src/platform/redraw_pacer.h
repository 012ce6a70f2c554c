// Changes to the sysop's screen are drawn together: at most once in a short pause, and
// whenever the door is about to wait.
#pragma once

#include <chrono>
#include <optional>

namespace pr {

class RedrawPacer {
 public:
  static constexpr auto kPause = std::chrono::milliseconds(20);

  // The screen has changed: true when its first change not drawn yet is a pause old, so that
  // it is drawn now.
  bool Changed() {
    const auto now = std::chrono::steady_clock::now();
    if (!since_) {
      since_ = now;
      return false;
    }
    return now - *since_ >= kPause;
  }
  void Drawn() { since_.reset(); }
  bool Undrawn() const { return since_.has_value(); }

 private:
  std::optional<std::chrono::steady_clock::time_point> since_;
};

}  // namespace pr
