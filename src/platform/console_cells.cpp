/*
 * Translates one screen cell to a console glyph and attribute, reducing the colours to grey,
 * bright or reverse when colour is off.
 */
#include "platform/console_cells.h"

#include "platform/cp437.h"

namespace pr {

namespace {

constexpr uint16_t kBright = 0x08;
constexpr uint16_t kGrey = 0x07;
constexpr uint16_t kReverse = 0x70;

}  // namespace

ConsoleCell ConsoleCellOf(Cell cell, bool colour) {
  const char16_t glyph = static_cast<char16_t>(Cp437ToUnicode(cell.ch));
  const uint16_t attr = cell.attr & 0x7F;
  if (colour) return {glyph, attr};
  const uint16_t background = attr >> 4;
  // Without colour, 1Fh becomes 70h, losing its brightness, while 0Eh on black becomes 0Fh.
  if (background != 0) return {glyph, kReverse};
  return {glyph, static_cast<uint16_t>(kGrey | (attr & kBright))};
}

}  // namespace pr
