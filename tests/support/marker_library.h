// A message library for unit tests that does not depend on the shipped texts.
#pragma once

#include <string>
#include <vector>

#include "term/screens/message_library.h"

namespace pr::test {

// Message n leaves `mark` at row 25, column n: below the game window, so neither clearing
// the window nor redrawing the status lines wipes the marks of earlier messages. With
// `tagged`, it first writes "<n>" at the current position.
inline std::string MarkerLibrary(char mark = '*', bool tagged = false) {
  std::vector<LibraryMessage> messages;
  for (int n = 1; n <= 70; ++n) {
    std::string text = tagged ? "<" + std::to_string(n) + ">" : "";
    text += "\x1BP";
    text += static_cast<char>(25);
    text += static_cast<char>(n);
    text += mark;
    messages.push_back({"M" + std::to_string(n), text});
  }
  return EncodeLibrary(messages);
}

}  // namespace pr::test
