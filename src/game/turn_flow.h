// The opening menu, the game loop and the dialogues around it.
#pragma once

#include "shell/door.h"

namespace pr {

void OpeningMenu(Door& door);
[[noreturn]] void GameLoop(Door& door);
// The end-of-hand dialogue. Returns true to start a new hand, false to go back to the
// board keys with the hand as it was.
bool EndOfHand(Door& door);
[[noreturn]] void LeaveQuestion(Door& door);
void ScoresMenu(Door& door);

}  // namespace pr
