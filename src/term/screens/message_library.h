// The message library PIP-RUSH.SLB, the title pictures and the instructions file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/door.h"
#include "term/line/messages.h"  // the names of the messages ShowMessage takes

namespace pr {

inline constexpr int kIndexEntrySize = 28;
inline constexpr int kLabelSize = 20;

// One message of a library file as stored.
struct LibraryMessage {
  std::string label;  // up to 20 characters
  std::string text;   // CP437 bytes with control codes and macro fields
};

// The library file's bytes for messages 1..N (entry k = messages[k - 1]); an empty text
// with an empty label leaves a number unused.
std::string EncodeLibrary(const std::vector<LibraryMessage>& messages);
// Every message of a library file's bytes. Throws DoorError 62 for a damaged file.
std::vector<LibraryMessage> DecodeLibrary(const std::string& bytes);

// Reads message msgNo's text from PIP-RUSH.SLB (shared open).
std::string ReadLibraryMessage(Door& door, int msgNo);
void ShowMessage(Door& door, int msgNo, bool clearFirst);
void ShowTitleFile(Door& door);
void ShowInstructions(Door& door, int fg);

}  // namespace pr
