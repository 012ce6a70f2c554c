// The opening menu, the game loop and the dialogues around it.
#pragma once

#include <optional>
#include <string>

#include "door/door.h"
#include "door/key.h"

namespace pr {

void OpeningMenu(Door& door);
[[noreturn]] void GameLoop(Door& door);
// Acts on one board key, upper-cased. Returns true when the hand is over and a new one starts.
bool BoardKey(Door& door, Key key);
// The cursor tile after the board key move ('2' down, '8' up, '6' right, '4' left).
int CursorAfterMove(int tile, char move);
// The move a board key makes: one of the digits above, or an arrow key standing for it.
std::optional<char> CursorMoveOf(Key key);
// The end-of-hand dialogue. Returns true to start a new hand, false to go back to the
// board keys with the hand as it was.
bool EndOfHand(Door& door);
[[noreturn]] void LeaveQuestion(Door& door);
void ScoresMenu(Door& door);

}  // namespace pr
