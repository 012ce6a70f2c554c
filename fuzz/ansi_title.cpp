// Fuzzes the title picture's ANSI interpreter. The picture read in two pieces cut anywhere
// must leave the same screen as read whole (the door shows it in slices), with the cursor on
// the screen; and ShowTitleFile shows the bytes as PIP-RUSH.ANS to a caller.
#include "fuzz_world.h"
#include "term/line/ansi_screen.h"
#include "term/screens/message_library.h"

namespace {

bool SameScreen(const pr::ScreenModel& a, const pr::ScreenModel& b) {
  if (a.CursorRow() != b.CursorRow() || a.CursorCol() != b.CursorCol() || a.Attr() != b.Attr())
    return false;
  for (int row = 1; row <= pr::ScreenModel::kRows; ++row)
    for (int col = 1; col <= pr::ScreenModel::kCols; ++col)
      if (!(a.At(row, col) == b.At(row, col))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes = pr::fuzz::Bytes(data + 1, size - 1);
  const size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

  pr::ScreenModel whole;
  pr::AnsiScreen(whole).Write(bytes);
  pr::ScreenModel pieces;
  pr::AnsiScreen two(pieces);
  two.Write(std::string_view(bytes).substr(0, cut));
  two.Write(std::string_view(bytes).substr(cut));
  pr::fuzz::RequireCursorOnScreen(whole);
  pr::fuzz::Require(SameScreen(whole, pieces), "the picture cut in two shows differently");

  pr::fuzz::GameWorld game(false);
  game.world.dir.Write("PIP-RUSH.ANS", bytes);
  pr::fuzz::RunToEnd(game.door, [&] { pr::ShowTitleFile(game.door); });
  pr::fuzz::RequireCursorOnScreen(game.world.console.Screen());
  return 0;
}
