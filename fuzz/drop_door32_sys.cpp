// Fuzzes the DOOR32.SYS drop file. Descriptor 7 is a socket the host handed over, so a
// sound file reaches the line's handover; any other descriptor is closed.
#include "drop_file_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pr::fuzz::FuzzDropFile("DOOR32.SYS", data, size, [](pr::test::FakeWorld& world) {
    world.links.descriptors_[7] = pr::Inherited::kSocket;
  });
}
