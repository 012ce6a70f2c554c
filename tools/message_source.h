// Message library sources: one numbered message as a readable UTF-8 text file.
//
// A source file holds one message of PIP-RUSH.SLB. Its number is the leading digits of the
// file name (027-game-screen.txt is message 27); the file itself reads:
//
//   label: Game Screen
//   {cls}{fg 14}{bg 1}{at 1,2}@GAMENAME~                   @{bg 0}
//   {at 3,5}{fg 11}Today's Score{right 3}{fg 15}...
//
// Line 1 is "label:", one blank and the label (at most 20 characters; the library pads it
// with blanks). Every following line is the message text. The line ends of the text are
// there for reading only and add nothing to the message: a CR or LF that the message
// sends is written as a token, and most messages place their pieces with {at r,c}.
//
// Text is every character as the CP437 glyph it shows on a PC screen (box drawing, blocks,
// accented letters...), converted to its CP437 byte. Characters that CP437 does not show,
// and the glyphs of the bytes 00h-1Fh, 7Fh and FFh (which act as controls or show as
// nothing on a caller's terminal), are refused: write such a byte as {xHH}.
//
// Tokens, each one code of the library:
//   {fg N}      ESC "F": foreground colour N, 0-15 (0 is stored as the character "0")
//   {cls}       ESC "F" 16: clear the screen
//   {bg N}      ESC "B": background colour N, 0-7
//   {right N}   ESC "J" N: cursor N columns to the right (blanks on the local screen), 0-255
//   {at R,C}    ESC "P" R C: cursor to row R, column C, each 0-255
//   {cr} {lf}   the bytes 0Dh and 0Ah
//   {sp}        a blank; a blank that ends a line must be written so (editors drop them)
//   {xHH}       the byte of hexadecimal value HH, for example {x1B} for a lone ESC
//   {{          a literal "{"; a "}" on its own is literal
//
// Macro fields are written literally between at signs, with the blanks that give the field
// its width: @SYSOP~          @ is an 18-wide field with the sysop's name centred in it.
//
// FormatMessageSource writes the one canonical form of a message, one screen row to a line:
// a new line before every {at} to another row than the {at} before it, unless nothing but
// colour codes precede it on its line (those codes then go with it to the new line); a new
// line after every {lf}; a {sp} for a blank that would end a line; no other line ends.
// ParseMessageSource of that form gives back the same bytes, so a library and its listing
// convert into each other exactly.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.h"
#include "term/screens/message_library.h"
#include "term/screens/message_steps.h"

namespace pr {

// A source that cannot be read; line and column (1-based, in characters) point at the fault.
class SourceError : public std::runtime_error {
 public:
  SourceError(int line, int column, const std::string& what);
  int line;
  int column;
};

// The label and CP437 bytes of a source file's text. Throws SourceError.
LibraryMessage ParseMessageSource(std::string_view source);
// The canonical source text of a message; any bytes at all can be written.
std::string FormatMessageSource(const LibraryMessage& message);

// "027-game-screen.txt" for message 27 labelled "Game Screen".
std::string MessageFileName(int number, std::string_view label);
// The number a source file's name (a path is allowed) starts with; 0 when it has none.
int MessageNumberFromFileName(std::string_view fileName);

// The values a preview shows in the macro fields.
MacroValues PreviewMacroValues();

// Plays a message's text onto the screen model as the door's local screen shows it: the
// game window is rows 1-23; mono applies the reduction of a mono caller's colours.
void RenderMessage(ScreenModel& screen, std::string_view text, const MacroValues& values,
                   bool clearFirst, bool mono);
// An ANSI picture (CP437, ESC [ row ; 1 H per row, SGR colours) of the screen's first rows.
std::string ScreenToAnsi(const ScreenModel& screen, int rows);

// What keeps a message text from showing the same on the local screen and a caller's
// terminal, or from staying inside rows 1-23 and columns 1-79: each fault as one line.
std::vector<std::string> CheckMessage(std::string_view text);

}  // namespace pr
