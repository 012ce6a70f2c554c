// Fuzzes the sysop's key bytes: they are decoded as the sysop's terminal decodes them (with a
// pause after every n-th byte, n from the first byte) and typed a second apart while a caller
// waits at a key, so that F1, F2, F7 (the chat), F10 and Alt-K are served as they come.
#include "fuzz_world.h"
#include "platform/key_decoder.h"
#include "term/keys/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t pauseEvery = data[0] % 8 + 1;
  pr::KeyDecoder decoder;
  pr::fuzz::GameWorld game(false);
  double at = 0;
  auto typeReady = [&] {
    while (decoder.KeyReady()) {
      const std::string key = decoder.TakeKey();
      pr::fuzz::Require(!key.empty(), "a ready key is empty");
      game.world.console.Type(key, at += 1);
    }
  };
  for (size_t k = 1; k < size; ++k) {
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + k), 1));
    if (k % pauseEvery == 0) decoder.Pause();
    typeReady();
  }
  decoder.Pause();
  typeReady();
  pr::fuzz::Require(!decoder.Holding(), "a pause left a sequence unfinished");
  pr::Door& door = game.door;
  pr::fuzz::RunToEnd(door, [&] {
    for (;;) pr::WaitForKey(door);
  });
  pr::fuzz::RequireCursorOnScreen(game.world.console.Screen());
  return 0;
}
