// The typed field of the input layer: a line of up to maxLen characters, edited with BS.
#pragma once

#include <optional>
#include <string>

#include "door/door.h"
#include "door/key.h"
#include "term/keys.h"

namespace pr {

// What a field ended with.
struct FieldInput {
  std::string text;        // what was typed, when Enter ended a field of more than one key
  std::optional<Key> key;  // otherwise the key that ended it: a one-key field's key, a
                           // named key, the end of a chat
};

// Prepares the erase sequences of the field (door start).
void PrepareEraseSequences(Door& door);
// A typed field of up to maxLen characters at row, col in fg on bg, or GetKey when
// maxLen <= 1. col is advanced as characters are typed. echoPos 1 sends each echoed
// character with its position, 0 the character alone. The initial text is kept if Enter
// comes first, edited by BS, replaced by the first key typed; with row <= 0 it is a prompt.
FieldInput InputField(Door& door, int row, int& col, int fg, int bg, int maxLen, KeyFilter filter,
                      int echoPos, const std::string& initialText);

}  // namespace pr
