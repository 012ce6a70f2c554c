// The typed field of the input layer: a line of up to maxLen characters, edited with BS.
#pragma once

#include <optional>
#include <string>

#include "door/door.h"
#include "door/key.h"
#include "term/keys/keys.h"
#include "term/line/output.h"

namespace pr {

// How a typed character is echoed to the caller.
enum class Echo {
  kCharacter,     // the character alone, where the caller's cursor stands
  kWithPosition,  // the character after a cursor-position sequence
};

// What a field ended with.
struct FieldInput {
  std::string text;        // what was typed, when Enter ended a field of more than one key
  std::optional<Key> key;  // otherwise the key that ended it: a one-key field's key, a
                           // named key, the end of a chat
  int col = kKeep;         // the column after the field's text
};

// Prepares the erase sequences of the field (door start).
void PrepareEraseSequences(Door& door);
// A typed field of up to maxLen characters at the place in the colour, or GetKey when
// maxLen <= 1. The initial text is kept if Enter comes first, edited by BS, replaced by the
// first key typed; at kHere it is a prompt.
FieldInput InputField(Door& door, At at, Colour colour, int maxLen, KeyFilter filter, Echo echo,
                      const std::string& initialText);

}  // namespace pr
