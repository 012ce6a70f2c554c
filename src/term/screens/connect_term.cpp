/*
 * Fills the two callbacks through which the line code waits and shows messages.
 */
#include "term/screens/connect_term.h"

#include "term/keys/keys.h"
#include "term/screens/message_library.h"

namespace pr {

void ConnectTerm(Door& door) {
  door.term.waitForLineRoom = WaitForLineRoom;
  door.term.showMessage = ShowMessage;
}

}  // namespace pr
