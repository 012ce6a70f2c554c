// Fuzzes the pure readers of outside input: the message library and its texts, player
// records, numbers, the sysop's key bytes and the ANSI title interpreter. None may crash on
// any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door/numbers.h"
#include "platform/errors.h"
#include "platform/key_decoder.h"
#include "platform/screen_model.h"
#include "standings/player_file.h"
#include "term/ansi_screen.h"
#include "term/message_library.h"
#include "term/message_steps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    pr::DecodeLibrary(bytes);
  } catch (const pr::DoorError&) {
  }
  for (const pr::MessageStep& step : pr::MessageSteps(bytes))
    if (step.kind == pr::StepKind::kField) pr::ExpandField(step.bytes, pr::MacroValues{});
  std::string record = bytes.substr(0, pr::kPlayerRecordSize);
  record.resize(pr::kPlayerRecordSize, ' ');
  pr::EncodePlayerRecord(pr::DecodePlayerRecord(record));
  pr::ReadNumber(bytes);

  pr::KeyDecoder keys;
  keys.Feed(bytes);
  keys.Pause();
  while (keys.KeyReady()) keys.TakeKey();

  pr::ScreenModel screen;
  pr::AnsiScreen ansi(screen);
  ansi.Write(bytes);
  return 0;
}
