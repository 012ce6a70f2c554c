/*
 * Draws a prompt in coloured pieces, waits for a key, then blanks it.
 */
#include "term/keys/continue_line.h"

#include <string>

#include "term/line/output.h"

namespace pr {

void ContinueLine(Door& door, KeyFilter filter) {
  PutText(door, "* ", At{23, 25}, Colour{12, kKeep});
  PutTextHere(door, "Press ", Colour{15, kKeep});
  PutTextHere(door, "Any Key ", Colour{14, kKeep});
  PutTextHere(door, "to continue", Colour{15, kKeep});
  PutTextHere(door, " *", Colour{12, kKeep});
  GetKey(door, filter);
  // The pieces add up to 2+6+8+11+2 = 29 columns.
  PutText(door, std::string(29, ' '), At{23, 25}, kSameColour);
}

}  // namespace pr
