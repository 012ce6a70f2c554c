// The local screen model drawn on a text terminal, as a function of two frames.
#pragma once

#include <string>

#include "platform/screen_model.h"

namespace pr {

// The bytes that turn a terminal showing `shown` into one showing `next`: only changed cells
// are drawn; without `shown` (contents unknown) the screen is cleared and drawn whole. Cells
// come out as the Unicode glyphs (UTF-8) of their CP437 bytes, so no byte of a cell ever acts
// as a control on the terminal; the only control bytes are the renderer's own CSI sequences
// (cursor position, SGR colours, erase, cursor visibility). Without colour the attributes
// become bold (bright foreground) and reverse video (a background other than black).
std::string RenderScreen(const ScreenModel* shown, const ScreenModel& next, bool colour);

// The text of the game window (rows 1-23) as plain UTF-8 lines ending in CR LF, without
// colours, trailing blanks or trailing empty rows: what stays on the sysop's screen.
std::string PlainText(const ScreenModel& screen);

// The SGR sequence for a PC attribute (the blink bit is ignored).
std::string AttributeSgr(uint8_t attr, bool colour);

// 1 when a terminal of this kind shows colours, 2 when it does not: NO_COLOR set (not
// empty), no terminal type, or a type known to be monochrome (dumb, vt52, vt100, *-mono...).
int DisplayKindFor(const char* noColor, const char* term);

}  // namespace pr
