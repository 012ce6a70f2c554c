// The game screen: tiles, dice, scores and the message area.
#pragma once

#include "door/door.h"
#include "game/dice.h"

namespace pr {

// The colours of a tile drawn plainly: open, and shut or picked.
inline constexpr int kOpenTileColour = 15;
inline constexpr int kShutTileColour = 8;

void DrawTile(Door& door, int n, int colour);
void DrawDie(Door& door, int value, int row, int col);
// Draws the throw's frames, die 1's then die 2's, a tenth of a second apart; a key cuts a
// pause short.
void AnimateThrow(Door& door, const ThrowFrames& frames);
void ShowScores(Door& door, bool blankFirst);
void ClearMessageArea(Door& door);
void DrawBoard(Door& door, bool fresh);
// The colour of tile n drawn plainly or as the cursor tile.
int PlainTileColour(const Door& door, int n);
int CursorTileColour(const Door& door, int n);
// The all-shut sequence after the 500 points.
void ShowAllShut(Door& door);

}  // namespace pr
