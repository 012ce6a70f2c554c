// An ANSI-interpreting console over the local screen model, for the title pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_model.h"

namespace pr {

// Interprets a byte stream with CSI cursor, colour and erase sequences into the screen's
// scrolling window. A sequence may be split across calls.
class AnsiScreen {
 public:
  explicit AnsiScreen(ScreenModel& screen);
  void Write(std::string_view bytes);

 private:
  enum class State { kText, kEscape, kCsi };

  void Text(char ch);
  void Execute(char final);
  void SelectGraphics();
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  int Param(size_t index, int fallback) const;
  void ApplyAttr();

  ScreenModel& screen_;
  State state_ = State::kText;
  std::string params_;
  int fg_ = 7;  // 0-7, PC order
  int bg_ = 0;
  bool bold_ = false;
  bool reverse_ = false;
  int savedRow_ = 1;
  int savedCol_ = 1;
};

}  // namespace pr
