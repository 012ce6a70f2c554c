// A key event of the Windows console, as the door's keys (console.h's form). Pure, so the
// table is tested on any system.
#pragma once

#include <cstdint>
#include <string>

namespace pr {

// What the console reports of a key going down.
struct ConsoleKeyEvent {
  uint16_t virtualKey = 0;  // the VK_ code
  uint16_t scanCode = 0;    // the keyboard's own code of the key (as the PC BIOS gives it)
  char32_t character = 0;   // the character typed, 0 for none
  bool alt = false;         // either Alt key
  bool ctrl = false;        // either Ctrl key
};

// Virtual key codes the table knows (winuser.h's values).
namespace vk {
constexpr uint16_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr uint16_t kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF10 = 0x79;
}  // namespace vk

// The key: one CP437 character, or NUL and the PC scan code for the function, cursor and Alt
// keys the door knows; "" for keys it has no use for (Shift alone, F11, a character no CP437
// byte shows). Alt with a letter or digit is NUL and the key's scan code (Alt-K: 25h); Alt
// with Ctrl (AltGr) types the character.
std::string KeyOf(const ConsoleKeyEvent& event);

}  // namespace pr
