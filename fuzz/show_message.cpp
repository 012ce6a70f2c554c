// Fuzzes ShowMessage's walk of a message: the first byte chooses the screen (local or a
// caller, colour or mono, clear first, hot keys with one waiting), the rest is the text of
// message 1 of the library. Every code and field is drawn without a crash and the cursor
// stays on the screen.
#include "fuzz_world.h"
#include "term/screens/message_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  pr::fuzz::GameWorld game(flags & 1);
  game.world.dir.Write("PIP-RUSH.SLB",
                       pr::EncodeLibrary({{"FUZZ", pr::fuzz::Bytes(data + 1, size - 1)}}));
  pr::Door& door = game.door;
  if (flags & 2) door.term.callerDisplay = pr::Display::kMono;
  if (flags & 8) {
    door.term.hotKeysActive = true;
    door.term.hotKeys = "QX";
    if (game.link)
      game.link->Receive("x");
    else
      game.world.console.Type("x");
  }
  pr::fuzz::RunToEnd(door, [&] { pr::ShowMessage(door, 1, flags & 4); });
  pr::fuzz::RequireCursorOnScreen(game.world.console.Screen());
  return 0;
}
