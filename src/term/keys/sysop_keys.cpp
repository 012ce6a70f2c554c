/*
 * Turns a scan code into the sysop's action for it and answers false for a key that is not his,
 * leaving the door's state untouched.
 */
#include "term/keys/sysop_keys.h"

#include "platform/console.h"
#include "term/keys/chat.h"
#include "term/keys/status_lines.h"
#include "term/line/output.h"

namespace pr {

bool ServeSysopKey(Door& door, char scanCode) {
  switch (scanCode) {
    case scan::kF1:
      TimeUp(door);
      return true;
    case scan::kF2:
      TimeDown(door);
      return true;
    case scan::kF7:
      door.term.chatEnded = true;
      SysopChat(door);
      return true;
    case scan::kF10:
      // Does not return, so control never runs on into the Alt-K case.
      ForceBackToBBS(door);
    case scan::kAltK:
      ToggleKeyboardFlag(door);
      return true;
    default:
      return false;
  }
}

void ForceBackToBBS(Door& door) {
  PutText(door, "* ", At{12, 24}, Colour{14, 0});
  PutTextHere(door, "Sysop Forcing You Back To BBS", Colour{15, kKeep});
  PutTextHere(door, " *", Colour{14, kKeep});
  door.os.console.Screen().SetAttr(7);
  EndVisit(kExitForced);
}

void ToggleKeyboardFlag(Door& door) {
  door.term.keyboardFlag = !door.term.keyboardFlag;
  // Six blanks cover the six letters of the word when the flag goes off.
  WriteStatusText(door, 24, 64, door.term.keyboardFlag ? "KeyBrd" : "      ");
}

}  // namespace pr
