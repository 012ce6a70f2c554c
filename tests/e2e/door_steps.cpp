/*
 * Gives the tests a shared way to start the door, walk it to its menu, play a throw and read the
 * board from screen cells. The steps return an AssertionResult, so a test can stop at the first
 * one that fails and show its reason. The readers know the game's layout as fixed rows, columns
 * and colour numbers, counted from row 1 and column 1, so a change to the drawn board has to be
 * followed here.
 */
#include "door_steps.h"

#include <algorithm>

#include "term/screens/formatting.h"

namespace pr::e2e {

// The kind of caller and the environment keep their defaults; a test that needs others sets them
// on the result before it builds the DoorProcess.
DoorOptions DoorIn(const DoorDir& dir, std::vector<std::string> args, std::string fakeTime) {
  DoorOptions options;
  options.dir = dir.Path();
  options.args = std::move(args);
  options.fakeTime = std::move(fakeTime);
  return options;
}

std::string Sample(const DoorDir& dir, int message) {
  std::string sample = dir.MessageSample(message);
  // An empty text would be found on any screen. For message 25 without text the wait looks for
  // "<message 25 has no text>" instead, and its failure names the cause.
  if (sample.empty()) return "<message " + std::to_string(message) + " has no text>";
  return sample;
}

testing::AssertionResult ShowsTheUpdateOnce(const std::string& sysopTranscript) {
  // Cuts at the last switch back from the alternate screen. When there is none, rfind gives npos
  // and the whole transcript is kept.
  const std::string drawn = sysopTranscript.substr(0, sysopTranscript.rfind("\x1b[?1049l"));
  // The sysop's terminal gets only the cells that change, so the block is judged on the
  // screen it leaves; each drawing of it still writes its first word.
  TerminalScreen screen(TerminalScreen::Encoding::kUtf8);
  screen.Feed(drawn);
  if (screen.Text(1, 1, 33) != "Updating Records & Bulletins.....")
    return testing::AssertionFailure() << "no update block on row 1:\n" << screen.Dump();
  if (screen.Text(3, 1, 12) != "Closing the " || screen.Text(5, 1, 14) != "Please Wait...")
    return testing::AssertionFailure() << "no closing lines:\n" << screen.Dump();
  const size_t first = drawn.find("Updating");
  if (drawn.find("Updating", first + 1) != std::string::npos)
    return testing::AssertionFailure() << "the update block drawn twice: the exit ran twice";
  return testing::AssertionSuccess();
}

bool ShowsPressAnyKey(const TerminalScreen& screen) {
  // The place counts as well as the text: the prompt anywhere else gives false.
  return screen.Find("* Press Any Key to continue *") == std::make_pair(23, 26);
}

testing::AssertionResult WaitForPressAnyKey(DoorProcess& door) {
  return door.WaitFor(ShowsPressAnyKey, "the press-any-key prompt at row 23, column 26");
}

testing::AssertionResult WaitForOpeningMenu(DoorProcess& door, const DoorDir& dir) {
  if (auto shown = WaitForPressAnyKey(door); !shown) return shown;
  door.Send(" ");
  return WaitForMenuAfterTitle(door, dir);
}

testing::AssertionResult WaitForMenuAfterTitle(DoorProcess& door, const DoorDir& dir) {
  std::string menu = Sample(dir, 25);
  // A blank ends the title picture's pause early and means nothing to the menu.
  for (int tries = 0; tries < 10; ++tries) {
    // Up to ten waits of one second, with a blank after each that fails. A door that has ended
    // leaves the loop at once, since it can draw no menu any more.
    if (door.WaitFor(menu, 1.0)) return testing::AssertionSuccess();
    if (!door.Running()) break;
    door.Send(" ");
  }
  // A last short look, whose result also carries the failure's description back to the test.
  return door.WaitFor(menu, 0.1);
}

// Call it before the door is started.
void RemoveTitlePictures(const DoorDir& dir) {
  dir.Remove("PIP-RUSH.ANS");
  dir.Remove("PIP-RUSH.ASC");
}

std::vector<std::pair<int, std::string>> TitleRows(const DoorDir& dir, int count) {
  std::string picture = dir.Read("PIP-RUSH.ANS");
  if (!picture.empty()) picture.pop_back();  // the end-of-file mark
  // Only the first clear-screen sequence is taken out; it is four bytes long: escape, [, 2 and J.
  if (auto clear = picture.find("\x1b[2J"); clear != std::string::npos)
    picture.erase(clear, 4);
  // The game window is rows 1-23; the picture scrolls within it.
  TerminalScreen screen(TerminalScreen::Encoding::kCp437, 23, 80);
  screen.Feed(picture);
  std::vector<std::pair<int, std::string>> rows;
  for (int row = 1; row <= 23; ++row) rows.emplace_back(row, RightTrim(screen.RowText(row)));
  auto filled = [&](const std::pair<int, std::string>& r) {
    int cells = 0;
    for (int col = 1; col <= 80; ++col) cells += screen.CellChar(r.first, col) != U' ';
    return cells;
  };
  // The fullest rows come first, so the result is not in screen order. The stable sort leaves rows
  // with equally many filled cells from top to bottom.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return filled(a) > filled(b); });
  rows.resize(std::min<size_t>(rows.size(), static_cast<size_t>(count)));
  // Done after the cut, so fewer rows than asked for may remain, and none at all for an empty
  // picture.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r.second.empty(); }),
             rows.end());
  return rows;
}

// Tiles 1 to 9 stand in three rows of three. Tile 5 has top 8 and left 57, so rows 9 to 11 and
// columns 58 to 62 are searched, and the first filled cell gives the colour. The result is -1 when
// they are all blank.
int TileColour(const TerminalScreen& screen, int tile) {
  int top = 2 + 6 * ((tile - 1) / 3);
  int left = 47 + 10 * ((tile - 1) % 3);
  for (int row = top + 1; row <= top + 3; ++row)
    for (int col = left + 1; col <= left + 5; ++col)
      if (screen.CellChar(row, col) != U' ') return screen.CellFg(row, col);
  return -1;
}

// Counts the pips in rows 7 to 9, in columns 10 to 16 for die 1 and 19 to 25 for the other.
int DieFace(const TerminalScreen& screen, int die) {
  int left = die == 1 ? 10 : 19;
  int pips = 0;
  for (int row = 7; row <= 9; ++row)
    for (int col = left; col < left + 7; ++col) pips += screen.CellChar(row, col) == U'■';
  return pips;
}

std::string ScoreText(const TerminalScreen& screen, int row) {
  return TrimmedText(screen, row, 59, 12);
}

bool ShowsFreshBoard(const TerminalScreen& screen) {
  for (int tile = 2; tile <= 9; ++tile)
    if (TileColour(screen, tile) != 15) return false;
  return TileColour(screen, 1) == 12;
}

// Expects the cursor on tile 1, the needed tiles open and a day's score of zero, because the score
// at the end is compared with this throw's points alone.
testing::AssertionResult CallerShutsOneThrow(DoorProcess& door, const DoorDir& dir, int& points) {
  points = 0;
  const TerminalScreen& screen = door.CallerScreen();
  door.SendCaller(" ");
  if (auto thrown = door.WaitUntil(
          [&] {
            return DieFace(screen, 1) >= 1 && DieFace(screen, 2) >= 1 &&
                   TrimmedText(screen, 5, 10, 14).empty();
          },
          "both dice thrown on the caller's screen");
      !thrown)
    return thrown;
  const int die1 = DieFace(screen, 1), die2 = DieFace(screen, 2);
  // A double brings up message 28 first, and the tiles take no keys until it is answered; P plays
  // the double as it is.
  if (die1 == die2) {
    if (auto asked = door.WaitForCaller(Sample(dir, 28)); !asked) return asked;
    door.SendCaller("P");
  }
  const int total = die1 + die2;
  // A total of 7 shuts tile 7, and 12 shuts 3 and 9. The highest total is 12, so the first of two
  // tiles is at most 3 and never a second 9.
  const std::vector<int> tiles = total <= 9 ? std::vector<int>{total} : std::vector<int>{total - 9, 9};
  int cursor = 1;
  // The steps go only to the right and wrap after 9: from 1 to 7 there are 6, from 3 to 9 also 6,
  // and from 1 to 1 none.
  for (const int tile : tiles) {
    // Right steps through the numbers; 5 picks the tile under the cursor.
    door.SendCaller(std::string(static_cast<size_t>((tile - cursor + 9) % 9), '6'));
    const std::string which = "tile " + std::to_string(tile);
    // Colour 12 marks the cursor. Waiting for it keeps the 5 from being sent before the cursor has
    // arrived.
    if (auto on = door.WaitUntil([&] { return TileColour(screen, tile) == 12; },
                                 "the cursor on " + which + " on the caller's screen");
        !on)
      return on;
    door.SendCaller("5");
    if (auto picked = door.WaitUntil([&] { return TileColour(screen, tile) == 8; }, which + " picked");
        !picked)
      return picked;
    cursor = tile;
  }
  // Each point of the dice scores 100, so a total of 12 gives 1200.
  points = 100 * total;
  const std::string shown = FormatThousands(std::to_string(points));
  return door.WaitUntil([&] { return ScoreText(screen, 21) == shown; },
                        shown + " as the day's score on the caller's screen");
}

std::string TrimmedText(const TerminalScreen& screen, int row, int col, int length) {
  std::string text = RightTrim(screen.Text(row, col, length));
  size_t start = text.find_first_not_of(' ');
  // A field of blanks alone gives an empty string.
  return start == std::string::npos ? std::string() : text.substr(start);
}

std::string RightTrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace pr::e2e
