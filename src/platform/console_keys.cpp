/*
 * Maps a console key event to the door's key string by trying the cursor table, then the function
 * keys, then Alt with a letter or digit, and last the typed character. The order matters: a key
 * matched by an earlier step never reaches the character step.
 */
#include "platform/console_keys.h"

#include <optional>

#include "platform/console.h"
#include "platform/cp437.h"

namespace pr {

namespace {

// The cursor block and its Ctrl and Alt forms, as the PC BIOS reports them.
struct Movement {
  uint16_t virtualKey;
  char plain;
  char withCtrl;  // 0: the plain key
  char withAlt;   // 0: the plain key
};
constexpr Movement kMovements[] = {
    {vk::kUp, scan::kUp, 0, 0},
    {vk::kDown, scan::kDown, 0, 0},
    {vk::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {vk::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {vk::kHome, scan::kHome, 0, 0},
    {vk::kEnd, scan::kEnd, scan::kCtrlEnd, 0},
    {vk::kPrior, scan::kPgUp, 0, 0},
    {vk::kNext, scan::kPgDn, 0, 0},
    {vk::kInsert, scan::kIns, 0, 0},
    {vk::kDelete, scan::kDel, 0, 0},
};

bool LetterOrDigit(uint16_t virtualKey) {
  // Windows gives these keys the codes of their ASCII capitals and digits, whatever the Shift
  // state.
  return (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
}

}  // namespace

std::string KeyOf(const ConsoleKeyEvent& event) {
  for (const Movement& m : kMovements) {
    if (m.virtualKey != event.virtualKey) continue;
    char code = m.plain;
    // Ctrl wins over Alt: Ctrl-Alt-Left gives 73h, as Ctrl-Left does. A form that is 0 in the
    // table leaves the plain code, so Alt-Up gives 48h.
    if (event.ctrl && m.withCtrl) code = m.withCtrl;
    if (event.alt && !event.ctrl && m.withAlt) code = m.withAlt;
    return ExtendedKey(code);
  }
  // Both code ranges are consecutive: F10 is 3Bh + 79h - 70h = 44h.
  if (event.virtualKey >= vk::kF1 && event.virtualKey <= vk::kF10)
    return event.alt || event.ctrl ? ""
                                   : ExtendedKey(static_cast<char>(scan::kF1 + event.virtualKey - vk::kF1));
  if (event.alt && !event.ctrl && LetterOrDigit(event.virtualKey))
    return ExtendedKey(static_cast<char>(event.scanCode));
  if (event.character == 0) return "";
  const std::optional<uint8_t> byte = UnicodeToCp437(event.character);
  return byte ? std::string(1, static_cast<char>(*byte)) : "";
}

}  // namespace pr
