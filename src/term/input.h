// Keys from the caller and the local keyboard, waits and the sysop keys.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

enum KeyFilter { kFilterAny = 0, kFilterAlnum = 1, kFilterLetters = 2, kFilterDigits = 3 };

// Prepares the erase sequences of the input layer (door start).
void PrepareEraseSequences(Door& door);
// One key passing the filter, left in lastKey as typed. The prompt is written first.
void GetKey(Door& door, int filter, const std::string& prompt = "");
// A typed field of up to maxLen characters (result in lastKey), or GetKey when maxLen <= 1.
// col is advanced as characters are typed.
void InputField(Door& door, int row, int& col, int fg, int bg, int maxLen, int filter,
                int echoPos, const std::string& initialText);
std::string RemoteKey(Door& door);
void FlushKeys(Door& door);
void Delay(Door& door, double seconds, bool interruptible);
void SysopChat(Door& door);
[[noreturn]] void ForceBackToBBS(Door& door);
void ToggleKeyboardFlag(Door& door);

}  // namespace pr
