/*
 * Shows menus that can be answered while they are still being drawn.
 */
#include "game/hot_key_menu.h"

#include "term/screens/message_library.h"

namespace pr {

Key NextKey(Door& door, KeyFilter filter) { return GetKey(door, filter).Upper(); }

Key ShowHotKeyMenu(Door& door, int msgNo, const char* keys) {
  door.term.hotKeys = keys;
  door.term.hotKeysActive = true;
  // Clears the previous menu's key, which would otherwise be returned as this menu's answer.
  door.term.hotKey.reset();
  ShowMessage(door, msgNo, true);
  door.term.hotKeysActive = false;
  return door.term.hotKey ? door.term.hotKey->Upper() : NextKey(door, KeyFilter::kAlnum);
}

}  // namespace pr
