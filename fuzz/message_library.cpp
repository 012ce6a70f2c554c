// Fuzzes the message library file: every index a damaged PIP-RUSH.SLB may hold is read or
// refused with a door error, what is read encodes and decodes to the same messages, and each
// message's text reads as steps that cover it and fields that expand.
#include "term/screens/message_library.h"

#include "fuzz_world.h"
#include "term/screens/message_steps.h"

namespace {

bool SameMessages(const std::vector<pr::LibraryMessage>& a,
                  const std::vector<pr::LibraryMessage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].label != b[k].label || a[k].text != b[k].text) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<pr::LibraryMessage> messages;
  try {
    messages = pr::DecodeLibrary(pr::fuzz::Bytes(data, size));
  } catch (const pr::DoorError&) {
    return 0;
  }
  pr::fuzz::Require(SameMessages(pr::DecodeLibrary(pr::EncodeLibrary(messages)), messages),
                    "the library does not survive encoding");
  const pr::MacroValues values{.gameName = "Pip-Rush",
                               .version = "Version 2.2",
                               .bbsType = "X",
                               .comment = "Hello",
                               .adj = "45",
                               .bbs = "The BBS",
                               .sysop = "Sysop",
                               .fileBase = "PIP-RUSH"};
  for (const pr::LibraryMessage& message : messages) {
    for (const pr::MessageStep& step : pr::MessageSteps(message.text))
      if (step.kind == pr::StepKind::kField) pr::ExpandField(step.bytes, values);
  }
  return 0;
}
