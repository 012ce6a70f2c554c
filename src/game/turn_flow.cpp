/*
 * Drives the visit from the opening menu through the hands to the exit. OpeningMenu returns when
 * the caller chooses to play; GameLoop then starts hands and passes keys to BoardKey until a true
 * result asks for the next hand. Throws, picks and the D key can lead to EndOfHand, and leaving
 * goes through LeaveQuestion, which ends the visit instead of returning. The hand, the running
 * totals and scoresFromMenu, which tells ScoresMenu where it was opened, are shared through Door.
 */
#include "game/turn_flow.h"

#include <string>

#include "game/board.h"
#include "game/calendar_screen.h"
#include "game/dice.h"
#include "game/hot_key_menu.h"
#include "game/past_months.h"
#include "game/rules.h"
#include "game/standings_screen.h"
#include "league/league.h"
#include "league/league_screens.h"
#include "standings/champions.h"
#include "standings/maintenance.h"
#include "standings/play_days.h"
#include "standings/player_file.h"
#include "term/keys/keys.h"
#include "term/line/output.h"
#include "term/screens/message_library.h"

namespace pr {

namespace {

// The instructions in white from the opening menu, in yellow from the board.
constexpr int kMenuInstructionsColour = 15;
constexpr int kBoardInstructionsColour = 14;

// Opening menu key 4. Returns only when the caller stays.
void QuitQuestion(Door& door) {
  ShowMessage(door, kMsgQuitQuestion, false);
  if (AskKey(door, "YN") == 'Y') EndVisit(kExitQuitBeforePlaying);
  PutText(door, std::string(40, ' '), At{17, 25}, Colour{14, 0});
}

void MoveCursorTo(Door& door, int tile) {
  HandState& hand = door.hand;
  // The old tile is repainted while cursorTile still holds its number; the new one is painted
  // after the change.
  DrawTile(door, hand.cursorTile, PlainTileColour(door, hand.cursorTile));
  hand.cursorTile = static_cast<int16_t>(tile);
  DrawTile(door, tile, CursorTileColour(door, tile));
}

// Picks or gives back tile n and adds what the pick scored to the running totals.
ToggleResult ScorePick(Door& door, int n) {
  const PickOutcome pick = ToggleTile(door.hand, n);
  // Outcomes that score nothing carry 0 points, so no test is needed here.
  AddPoints(door.visit, pick.points);
  return pick.result;
}

// Returns true when the pick ended the hand and a new one is to start.
bool PickCursorTile(Door& door) {
  const int n = door.hand.cursorTile;
  switch (ScorePick(door, n)) {
    case ToggleResult::kNothing:
      return false;
    case ToggleResult::kGivenBack:
      DrawTile(door, n, kOpenTileColour);
      return false;
    case ToggleResult::kPicked:
      DrawTile(door, n, kShutTileColour);
      return false;
    case ToggleResult::kThrowComplete:
      DrawTile(door, n, kShutTileColour);
      ShowScores(door, true);
      return false;
    case ToggleResult::kAllShut:
      DrawTile(door, n, kShutTileColour);
      ShowScores(door, true);
      return EndOfHand(door);
  }
  return false;
}

// Throws when a throw is due: the dice roll on the board and land on the hand.
bool ThrowDice(Door& door) {
  if (!MayThrow(door.hand)) return false;
  const ThrowFrames frames = RollDice(door.os.random);
  AnimateThrow(door, frames);
  // The last frame's faces become the throw, so the hand agrees with the dice the caller saw come
  // to rest.
  ApplyThrow(door.hand, frames.die1.back(), frames.die2.back());
  return true;
}

// The blank key. Returns true when the throw ended the hand and a new one is to start.
bool Throw(Door& door) {
  ClearMessageArea(door);
  if (!ThrowDice(door)) return false;
  // The double question comes before the bust test, so a double too high for the open tiles can
  // still be thrown again. With 7 left open, a double five would be bust if taken, but T keeps the
  // hand alive and the next blank key throws.
  if (door.hand.die1 == door.hand.die2) {
    ShowMessage(door, kMsgDoubles, false);
    if (AskKey(door, "TP") == 'T') {
      ClearMessageArea(door);
      ThrowAgain(door.hand);
      ShowMessage(door, kMsgThrowAgain, false);
      return false;
    }
    ClearMessageArea(door);
    TakeThrow(door.hand);
  }
  if (!IsBust(door.hand)) return false;
  // Has to be set before EndOfHand, which reads it to decide whether C is offered.
  door.hand.endedByBust = true;
  return EndOfHand(door);
}

// The end-of-hand scoring: a shut box adds its bonus and counts as a win. Returns whether the
// box is shut.
bool ScoreHand(Door& door) {
  // With a tile still open, as after a bust, FinishHand returns an empty outcome and neither
  // points nor wins change.
  const HandOutcome end = FinishHand(door.hand);
  if (!end.boxShut) return false;
  AddPoints(door.visit, end.bonus);
  door.visit.record.wins += 1;
  return true;
}

}  // namespace

// Tiles 1 to 9 are taken as rows of three, and vertical moves wrap within a column. Down from 8
// (row 2, col 1) gives 3 * 0 + 1 + 1 = 2. Up adds 2 to the row instead of taking 1 away, so the
// remainder cannot turn negative: from 2 it gives 3 * 2 + 1 + 1 = 8.
int CursorAfterMove(int tile, char move) {
  const int row = (tile - 1) / 3;
  const int col = (tile - 1) % 3;
  switch (move) {
    case '2': return 3 * ((row + 1) % 3) + col + 1;
    case '8': return 3 * ((row + 2) % 3) + col + 1;
    // Sideways moves follow the numbers across row ends: right from 3 is 4 and from 9 is 1, while
    // left from 1 is (1 + 7) % 9 + 1 = 9.
    case '6': return tile % 9 + 1;
    case '4': return (tile + 7) % 9 + 1;
    default: return tile;
  }
}

// The digits 5 and 9 give no move, which lets BoardKey handle them in its later branches.
std::optional<char> CursorMoveOf(Key key) {
  if (key.Is(NamedKey::kDown)) return '2';
  if (key.Is(NamedKey::kUp)) return '8';
  if (key.Is(NamedKey::kRight)) return '6';
  if (key.Is(NamedKey::kLeft)) return '4';
  if (key.Is('2') || key.Is('4') || key.Is('6') || key.Is('8')) return key.Char();
  return std::nullopt;
}

void OpeningMenu(Door& door) {
  for (;;) {
    Key choice = ShowHotKeyMenu(door, kMsgMainMenu, "1234567A");
    // Keys are read here without showing the menu again until a choice sets redraw. A refused quit
    // stays in this loop, since QuitQuestion blanks only its own prompt.
    for (bool redraw = false; !redraw;) {
      if (choice.Is('1')) {
        ClearScreen(door);
        return;
      } else if (choice.Is('2')) {
        // Makes ScoresMenu return here on its key 5 and skip the save and the league record;
        // ScoresMenu clears the flag as it returns.
        door.visit.scoresFromMenu = true;
        ScoresMenu(door);
        redraw = true;
      } else if (choice.Is('3')) {
        ShowInstructions(door, kMenuInstructionsColour);
        redraw = true;
      } else if (choice.Is('4')) {
        QuitQuestion(door);
      } else if (choice.Is('A')) {
        door.term.callerDisplay =
            door.term.callerDisplay == Display::kColour ? Display::kMono : Display::kColour;
        redraw = true;
      }
      if (!redraw) choice = NextKey(door, KeyFilter::kAlnum);
    }
  }
}

bool BoardKey(Door& door, Key key) {
  if (key.Is(NamedKey::kEndOfChat) || key.Is('R')) {
    DrawBoard(door, false);
  } else if (const std::optional<char> move = CursorMoveOf(key)) {
    MoveCursorTo(door, CursorAfterMove(door.hand.cursorTile, *move));
  } else if (key.Is('5')) {
    return PickCursorTile(door);
  } else if (key.Is(' ')) {
    return Throw(door);
  } else if (key.Is('9')) {
    DrawTile(door, door.hand.cursorTile, CursorTileColour(door, door.hand.cursorTile));
  } else if (key.Is('D')) {
    return EndOfHand(door);
  } else if (key.Is('H')) {
    ShowInstructions(door, kBoardInstructionsColour);
    DrawBoard(door, false);
  }
  return false;
}

void GameLoop(Door& door) {
  for (;;) {
    ResetHand(door.hand);
    door.os.random.Reseed(door.os.clock.Now().secondOfDay);
    DrawBoard(door, true);
    // When StartHand returns false, EndOfHand runs before any board key. If it returns false, the
    // loop below goes on with this hand.
    bool handOver = !StartHand(door.visit) && EndOfHand(door);
    while (!handOver) handOver = BoardKey(door, NextKey(door, KeyFilter::kAny));
  }
}

// Scores the hand before asking anything, so the totals shown and saved include the bonus. While
// the play day has hands left, P saves and starts anew, Q leaves and C goes back to the board.
// After the last hand, C saves, updates the champions and goes on to ChooseExtraDay.
bool EndOfHand(Door& door) {
  HandState& hand = door.hand;
  PlayerRecord& record = door.visit.record;
  const int day = door.visit.playDay;
  if (ScoreHand(door)) ShowAllShut(door);

  // Both counts are indexed by the play day: with 5 allowed and 3 played, the caller is shown 2.
  if (record.handsPlayed[day] < record.handsAllowed[day]) {
    PutText(door, std::to_string(record.handsAllowed[day] - record.handsPlayed[day]), At{13, 23},
            Colour{15, 0});
    ShowMessage(door, hand.boxShut ? kMsgBoxShutHandsLeft : kMsgHandOver, false);
    // A bust cannot be continued: picking the rest of the board would score a shut box.
    const char key = AskKey(door, hand.boxShut || hand.endedByBust ? "PQ" : "PQC");
    if (key == 'P') {
      hand.boxShut = false;
      SavePlayer(door);
      return true;
    }
    if (key == 'Q') {
      // The hand's result enters the day it was played for before a month close can take
      // the record away with its month.
      SavePlayer(door);
      UpdateChampions(door);
      RunMaintenance(door);
      hand.boxShut = false;
      LeaveQuestion(door);
    }
    // Reached only with C, as P has returned and LeaveQuestion does not return.
    ClearMessageArea(door);
    DrawBoard(door, false);
    return false;
  }

  ShowMessage(door, hand.boxShut ? kMsgBoxShutLastHand : kMsgLastHandOver, false);
  if (AskKey(door, hand.boxShut ? "C" : "CQ") == 'Q') {
    ClearMessageArea(door);
    LeaveQuestion(door);
  }
  hand.boxShut = false;
  SavePlayer(door);
  UpdateChampions(door);
  ChooseExtraDay(door);
  return true;
}

// Both answers end the visit. On Y, ScoresMenu runs with the flag cleared, writes the league
// record itself and ends the visit on key 5; the last two statements therefore serve the answer N.
void LeaveQuestion(Door& door) {
  ClearMessageArea(door);
  ShowMessage(door, kMsgLeaveQuestion, false);
  if (AskKey(door, "YN") == 'Y') {
    door.visit.scoresFromMenu = false;
    ScoresMenu(door);
  } else if (door.visit.leagueActive) {
    WriteNodeRecord(door);
  }
  ClearScreen(door);
  EndVisit(kExitNormal);
}

void ScoresMenu(Door& door) {
  Visit& visit = door.visit;
  // After play the league record is written once, before the first menu, and not at each redraw.
  if (!visit.scoresFromMenu && visit.leagueActive) WriteNodeRecord(door);
  for (;;) {
    Key choice = ShowHotKeyMenu(door, kMsgScoresMenu, "12345");
    for (bool redraw = false; !redraw;) {
      if (choice.Is('1')) {
        ShowStandings(door, !visit.scoresFromMenu);
        redraw = true;
      } else if (choice.Is('2')) {
        ShowPastMonths(door);
        redraw = true;
      } else if (choice.Is('3')) {
        ShowLeagueStandings(door);
        // Open to callers without an active league too, whereas key 4 is then ignored and the next
        // key is read.
        redraw = true;
      } else if (choice.Is('4') && visit.leagueActive) {
        ShowLeagueMembers(door);
        redraw = true;
      } else if (choice.Is('5')) {
        // EndVisit does not return, so the lines below run only for a caller from the opening
        // menu.
        if (!visit.scoresFromMenu) EndVisit(kExitNormal);
        visit.scoresFromMenu = false;
        return;
      }
      if (!redraw) choice = NextKey(door, KeyFilter::kAlnum);
    }
  }
}

}  // namespace pr
