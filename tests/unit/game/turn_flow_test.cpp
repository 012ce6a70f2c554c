/*
 * Plays the game through key presses in the fixture's fake world and looks at the screen, the
 * messages shown, the hand and the stored player record. Dice are scripted before the blank key
 * that throws them, and the answers to a dialogue are queued with Type before the key that opens
 * it, because the dialogue reads them inside the same call. BoardKey returns true when a new hand
 * is to start and false while the current one goes on. Paths that leave the game do not return, so
 * those tests catch the end and compare its reason. Shown remembers messages until ForgetShown,
 * which loops over cases call between rounds.
 */
#include "game/turn_flow.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/board.h"
#include "game/rules.h"
#include "game_fixture.h"
#include "platform/errors.h"
#include "run_end_probe.h"
#include "standings/player_file.h"

namespace pr {
namespace {

TEST(CursorMoveTest, MovesWrapAroundTheBoard) {
  struct Move {
    char key;
    std::array<int, 9> to;  // from tiles 1..9
  };
  // The tiles lie three to a row. Down adds 3 and wraps within the column, so 8 goes to 2; right
  // adds 1 and wraps from 9 to 1, crossing row ends.
  const Move moves[] = {
      {'2', {4, 5, 6, 7, 8, 9, 1, 2, 3}},  // down, in the column
      {'8', {7, 8, 9, 1, 2, 3, 4, 5, 6}},  // up, in the column
      {'6', {2, 3, 4, 5, 6, 7, 8, 9, 1}},  // right, in number order
      {'4', {9, 1, 2, 3, 4, 5, 6, 7, 8}},  // left, in number order
  };
  for (const Move& move : moves) {
    for (int tile = 1; tile <= 9; ++tile)
      EXPECT_EQ(CursorAfterMove(tile, move.key), move.to[tile - 1])
          << "key " << move.key << " from " << tile;
  }
}

TEST(CursorMoveTest, ArrowKeysAreTheMovesOfTheirDigits) {
  const std::pair<Key, char> arrows[] = {{Key(NamedKey::kDown), '2'},
                                         {Key(NamedKey::kUp), '8'},
                                         {Key(NamedKey::kRight), '6'},
                                         {Key(NamedKey::kLeft), '4'}};
  for (const auto& [arrow, digit] : arrows) {
    EXPECT_EQ(CursorMoveOf(arrow), digit);
    EXPECT_EQ(CursorMoveOf(Key(digit)), digit);
  }
  // 5 and D act on the board in other ways, and keys that move nothing give an empty result
  // instead of some default digit.
  for (const Key other : {Key('5'), Key('D'), Key(NamedKey::kHome), Key(NamedKey::kPageDown)})
    EXPECT_EQ(CursorMoveOf(other), std::nullopt);
}

class TurnFlowTest : public GameFixture {
 protected:
  Cell At(int row, int col) const { return world.console.screen_.At(row, col); }
  // Screen columns count from 1 and string positions from 0, hence col - 1.
  std::string Text(int row, int col, size_t length) const {
    return world.console.RowText(row).substr(col - 1, length);
  }
  // The colour of tile n's digit as drawn (the middle of its second row).
  int DigitColour(int n) const {
    // Tiles are 6 rows and 10 columns apart. Tile 1 has its digit at row 4, column 50; tile 5 lies
    // one step down and one across, at row 10, column 60.
    return At(2 + 6 * ((n - 1) / 3) + 2, 47 + 10 * ((n - 1) % 3) + 3).attr;
  }
  void CursorOn(int tile) { door.hand.cursorTile = static_cast<int16_t>(tile); }
  // Sets the cursor without drawing it and then presses 5 to toggle the tile. The result of
  // BoardKey is dropped, so a test that needs it presses the key itself.
  void Pick(int tile) {
    CursorOn(tile);
    BoardKey(door, Key('5'));
  }
  // The faces must be scripted before the blank, which draws them at once. The assertion expects
  // that the throw does not start a new hand; if it fails it leaves only this helper, and the test
  // runs on.
  void Throw(int die1, int die2) {
    world.random.ScriptFaces(die1, die2);
    ASSERT_FALSE(BoardKey(door, Key(' ')));
  }
  // Uses up the hands at index 1, the same entry the tests read for the hands played and the daily
  // score.
  void NoHandsLeft() {
    door.visit.record.handsPlayed[1] = door.visit.record.handsAllowed[1];
  }
  // Covers columns 8 to 43, which is 36 characters a row, with a visible letter so that a later
  // clearing can be told from an area that was blank anyway.
  void FillMessageArea() {
    for (int row = 12; row <= 17; ++row)
      for (int col = 8; col <= 43; ++col) world.console.screen_.Set(row, col, {'X', 0x47});
  }
};

TEST_F(TurnFlowTest, CursorMoveRedrawsTheTileLeftPlainAndTheNewOneHighlighted) {
  DrawBoard(door, true);
  // Shut behind the drawing's back, so the tile takes its shut colours only when the cursor move
  // redraws it. Left from tile 1 wraps to 9.
  door.hand.tileOpen[9] = false;
  BoardKey(door, Key('4'));
  EXPECT_EQ(door.hand.cursorTile, 9);
  EXPECT_EQ(DigitColour(1), 15);
  EXPECT_EQ(DigitColour(9), 6) << "a shut cursor tile shows brown";

  // Up from 9 is 6. The tile left behind is shut and falls back to grey 8, while the open tile 6
  // takes the highlight 12.
  BoardKey(door, Key('8'));
  EXPECT_EQ(door.hand.cursorTile, 6);
  EXPECT_EQ(DigitColour(9), 8);
  EXPECT_EQ(DigitColour(6), 12);

  door.term.callerDisplay = Display::kMono;
  BoardKey(door, Key('9'));
  EXPECT_EQ(DigitColour(6), 7) << "the redraw key uses the cursor colour";
}

// A caller's left arrow comes mid-hand: the cursor moves and the picks wait on.
TEST_F(TurnFlowTest, ArrowKeyMovesTheCursorAndTheHandGoesOn) {
  DrawBoard(door, true);
  Throw(3, 4);
  // 3 of the 7 are used, so the throw is still pending when the arrows come.
  Pick(3);
  EXPECT_FALSE(BoardKey(door, Key(NamedKey::kLeft)));
  EXPECT_EQ(door.hand.cursorTile, 2);
  EXPECT_EQ(DigitColour(2), 12);
  // Down adds 3, from tile 2 to 5.
  EXPECT_FALSE(BoardKey(door, Key(NamedKey::kDown)));
  EXPECT_EQ(door.hand.cursorTile, 5);
  EXPECT_FALSE(Shown(39)) << "the hand was ended";
  EXPECT_EQ(door.hand.pickedSum, 3);
  EXPECT_TRUE(door.hand.mayPick);
}

TEST_F(TurnFlowTest, PickDrawsTheTileGreyAndCompletingAThrowRedrawsTheScores) {
  DrawBoard(door, true);
  Throw(3, 4);
  Pick(3);
  // The picked tile is grey although the cursor stands on it; the brown of a shut cursor tile
  // comes with a cursor move.
  EXPECT_EQ(DigitColour(3), 8);
  // A pending pick earns nothing yet, so the score on screen stays 0.
  EXPECT_EQ(Text(21, 59, 3), "0  ");
  // A second press on the same tile gives it back, and a third picks it again.
  Pick(3);
  EXPECT_EQ(DigitColour(3), 15) << "given back";
  Pick(3);
  // 3 and 4 complete the seven, which pays 700 into both totals and redraws them.
  Pick(4);
  EXPECT_EQ(DigitColour(4), 8);
  EXPECT_EQ(Text(21, 59, 3), "700");
  EXPECT_EQ(Text(22, 59, 3), "700");
  EXPECT_TRUE(door.hand.mayRoll);
}

TEST_F(TurnFlowTest, ThrowTakesTheDiceFromTheGeneratorShowsThemAndLaysThemOnTheHand) {
  DrawBoard(door, true);
  // Three draws go to die 1 and then three to die 2, and the last face of each counts. The faces
  // fit one plus the whole part of six times the draw: 0.99 gives 5.94 and so a six, 0.17 gives
  // 1.02 and so a two.
  world.random.Script({0.0, 0.2, 0.99, 0.5, 0.4, 0.17});  // die 1: 1 2 6, die 2: 4 3 2
  EXPECT_FALSE(BoardKey(door, Key(' ')));
  EXPECT_EQ(world.random.draws_, 6);
  EXPECT_EQ(door.hand.die1, 6);
  EXPECT_EQ(door.hand.die2, 2);
  EXPECT_EQ(door.hand.rollTotal, 8);
  EXPECT_TRUE(door.hand.mayPick);
  EXPECT_EQ(Text(7, 10, 7), " \xFE \xFE \xFE ") << "die 1 shows six";
  EXPECT_EQ(Text(9, 19, 7), "     \xFE ") << "die 2 shows two";
}

TEST_F(TurnFlowTest, BlankWhilePickingOnlyClearsTheMessageArea) {
  for (const int picked : {0, 5}) {
    SCOPED_TRACE(picked);
    // The first round leaves a throw pending, and a blank would not throw again on that hand, so
    // each round needs a fresh one.
    ResetHand(door.hand);
    DrawBoard(door, true);
    Throw(3, 4);
    if (picked > 0) Pick(picked);
    // Counted after the throw, so an equal count later proves that the blank took no new dice.
    const int draws = world.random.draws_;
    FillMessageArea();
    EXPECT_FALSE(BoardKey(door, Key(' ')));
    EXPECT_EQ(Text(14, 8, 36), std::string(36, ' '));
    EXPECT_EQ(world.random.draws_, draws);
    EXPECT_EQ(door.hand.die1, 3);
    EXPECT_EQ(door.hand.die2, 4);
    EXPECT_EQ(door.hand.rollTotal, 7);
    EXPECT_EQ(door.hand.pickedSum, picked);
    EXPECT_TRUE(door.hand.mayPick);
  }
}

TEST_F(TurnFlowTest, DoublesThrownAgainSkipTheBustTest) {
  OnlyOpen({1, 2});
  DrawBoard(door, false);
  // The question about the double is answered inside Throw, so its keys must wait beforehand. X is
  // no answer and is passed over; T throws again.
  Type("XT");
  // A double of 4 is above the 3 still open and would be a bust if it were tested before the
  // choice.
  Throw(2, 2);
  EXPECT_TRUE(Shown(28));
  EXPECT_TRUE(Shown(49));
  EXPECT_FALSE(Shown(39)) << "no end of hand";
  EXPECT_TRUE(door.hand.mayRoll);
  EXPECT_FALSE(KeysLeft());

  // The fresh throw of 3 fits the open tiles, so the hand goes on to picking.
  Throw(1, 2);
  EXPECT_EQ(door.hand.rollTotal, 3);
  EXPECT_TRUE(door.hand.mayPick);
}

// A bust must not be continued: picking the remaining tiles would score a shut box.
TEST_F(TurnFlowTest, ContinueIsRefusedAfterABust) {
  struct Case {
    const char* name;
    int die1, die2;
    std::string keys;
  };
  // In the first case P takes the double, C is refused and the second P starts a new hand. Faces 6
  // and 5 raise no question, so there C meets the end of hand straight away.
  const Case cases[] = {{"TakenDouble", 2, 2, "PCP"}, {"PlainThrow", 6, 5, "CP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetHand(door.hand);
    OnlyOpen({1, 2});
    // Set directly, without any picks, so finding 1200 in the stored record shows that the end of
    // the hand saved it.
    door.visit.todayScore = 1200;
    ForgetShown();
    Type(c.keys);
    world.random.ScriptFaces(c.die1, c.die2);
    EXPECT_TRUE(BoardKey(door, Key(' '))) << "P starts a new hand";
    EXPECT_TRUE(Shown(39));
    EXPECT_FALSE(Shown(27)) << "C did not redraw the board";
    EXPECT_FALSE(KeysLeft());
    EXPECT_EQ(door.hand.boxShut, false);
    EXPECT_EQ(StoredRecord().dailyScore[1], ToCurrency(1200));
    EXPECT_EQ(StoredRecord().wins, 0) << "a bust is no win";
  }
}

TEST_F(TurnFlowTest, ContinueAfterDoneResumesTheSameThrowWithItsPicks) {
  DrawBoard(door, true);
  Throw(3, 4);
  Pick(5);
  ForgetShown();
  // C must be queued before D, which opens the end-of-hand dialogue and reads the answer before it
  // returns.
  Type("C");
  EXPECT_FALSE(BoardKey(door, Key('D')));
  EXPECT_TRUE(Shown(39));
  EXPECT_TRUE(Shown(27)) << "full redraw";
  EXPECT_EQ(door.hand.pickedSum, 5);
  EXPECT_TRUE(door.hand.mayPick);
  EXPECT_EQ(DigitColour(5), 8);
  EXPECT_EQ(DigitColour(1), 15) << "no cursor highlight after a redraw";

  // The 5 picked before the break still counts, so 2 completes the seven and pays 700.
  Pick(2);
  EXPECT_EQ(door.visit.todayScore, 700);
}

TEST_F(TurnFlowTest, ShutBoxWithHandsLeftRefusesContinue) {
  OnlyOpen({4, 5});
  DrawBoard(door, false);
  Throw(4, 5);
  Pick(4);
  // C is refused after a shut box and P starts the next hand.
  Type("CP");
  CursorOn(5);
  // Tile 5 shuts the box: 900 for the throw of nine and 500 bonus make 1400. The key is pressed
  // here directly because the returned true matters.
  EXPECT_TRUE(BoardKey(door, Key('5')));
  EXPECT_TRUE(Shown(48));
  EXPECT_TRUE(Shown(40));
  EXPECT_FALSE(Shown(39));
  EXPECT_FALSE(KeysLeft());
  EXPECT_EQ(door.visit.todayScore, 1400);
  EXPECT_EQ(door.visit.monthScore, 1400);
  EXPECT_EQ(Text(21, 59, 5), "1,400");
  EXPECT_EQ(Text(13, 23, 1), "2");
  EXPECT_EQ(At(13, 23).attr, 15);
  EXPECT_FALSE(door.hand.boxShut);
  const PlayerRecord stored = StoredRecord();
  EXPECT_EQ(stored.wins, 1);
  EXPECT_EQ(stored.monthlyScore, ToCurrency(1400));
}

TEST_F(TurnFlowTest, PointsPastTheInt32RangeAreOverflowAndCountNoWin) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    int64_t today, month;
    bool shutBox;  // score the box bonus instead of a throw
  };
  const Case cases[] = {{"ThrowOnDay", kMax - 699, 0, false},
                        {"ThrowOnMonth", 0, kMax - 699, false},
                        {"Bonus", 0, kMax - 499, true},
                        {"StoredMonthPastTheRange", 0, int64_t{1} << 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetHand(door.hand);
    if (c.shutBox) {
      // No tile is left open, so the end of the hand counts as a shut box and pays the bonus of
      // 500.
      OnlyOpen({});
    } else {
      Throw(3, 4);
    }
    // Each total that is to overflow starts one point short of room, or already past the range:
    // 699 below the limit takes a throw of 700, and 499 below takes the bonus of 500.
    door.visit.todayScore = c.today;
    door.visit.monthScore = c.month;
    try {
      if (c.shutBox) {
        EndOfHand(door);
      } else {
        Pick(7);  // completes the throw of seven
      }
      ADD_FAILURE() << "no overflow";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.Number(), kErrOverflow);
    }
    EXPECT_EQ(door.visit.todayScore, c.today);
    EXPECT_EQ(door.visit.monthScore, c.month);
    // The overflow stops the scoring before the win is counted, even where the box was shut.
    EXPECT_EQ(door.visit.record.wins, 0);
  }
  // Exactly 700 below the limit is still accepted.
  ResetHand(door.hand);
  Throw(3, 4);
  door.visit.todayScore = kMax - 700;
  door.visit.monthScore = kMax - 700;
  Pick(7);
  EXPECT_EQ(door.visit.todayScore, kMax);
  EXPECT_EQ(door.visit.monthScore, kMax);
}

TEST_F(TurnFlowTest, QuitWithHandsLeftSavesAndAsksToLeave) {
  door.visit.monthScore = 2500;
  // Q leaves the end-of-hand dialogue for the leave question, and N answers it. Both ways of
  // answering end the run, so the score has to be saved by then.
  Type("QN");
  EXPECT_EQ(test::EndReasonOf([&] { BoardKey(door, Key('D')); }), 4);
  EXPECT_TRUE(Shown(39));
  EXPECT_TRUE(Shown(41));
  EXPECT_EQ(StoredRecord().monthlyScore, ToCurrency(2500));
}

TEST_F(TurnFlowTest, NoHandsLeftDialogues) {
  struct Case {
    const char* name;
    bool shut;
    std::string keys;
    int message;
    bool scoresMenu;
  };
  // With no hands left P is passed over, and C or Q leads on. In QY5, Y opens the scores menu and
  // 5 leaves it. In the last case the first Q and N are ignored, then C goes on and the second N
  // answers the leave question.
  const Case cases[] = {
      // C goes on to the extra day, which is not offered on the 1st: the leave question.
      {"ContinueToExtraDay", false, "PCN", 50, false},
      {"QuitToScores", false, "QY5", 50, true},
      // After a shut box only C counts.
      {"ShutRefusesQuit", true, "QNCN", 42, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetHand(door.hand);
    NoHandsLeft();
    if (c.shut) OnlyOpen({});
    ForgetShown();
    Type(c.keys);
    EXPECT_EQ(test::EndReasonOf([&] { EndOfHand(door); }), 4);
    EXPECT_TRUE(Shown(c.message));
    EXPECT_TRUE(Shown(41));
    EXPECT_EQ(Shown(61), c.scoresMenu);
    EXPECT_FALSE(KeysLeft());
  }
}

TEST_F(TurnFlowTest, GameLoopCountsEachHandAndEndsTheDayInTheNoneLeftDialogue) {
  world.clock.SetSecond(51234.75);
  // D ends the first hand and P starts the second. That one uses up the day's hands, so its D
  // leads to the dialogue where Q and N leave the game.
  Type("DPDQN");
  EXPECT_EQ(test::EndReasonOf([&] { GameLoop(door); }), kExitNormal);
  EXPECT_TRUE(Shown(39));
  EXPECT_TRUE(Shown(50));
  // Each hand reseeds the generator from the time of day it starts: the second hand on P.
  EXPECT_EQ(world.random.reseeds_, (std::vector<double>{51234.75, 51238.75}));
  // The record the exit saves.
  EXPECT_EQ(door.visit.record.handsPlayed[1], 3);
  EXPECT_FALSE(KeysLeft());
}

TEST_F(TurnFlowTest, NewHandOnAUsedUpDayGoesStraightToTheNoneLeftDialogue) {
  NoHandsLeft();
  Type("QN");
  EXPECT_EQ(test::EndReasonOf([&] { GameLoop(door); }), kExitNormal);
  // The board is still drawn, but no hand is played: the end-of-hand message does not appear and
  // the count stays at 3.
  EXPECT_TRUE(Shown(27));
  EXPECT_TRUE(Shown(50));
  EXPECT_FALSE(Shown(39));
  EXPECT_EQ(door.visit.record.handsPlayed[1], 3);
}

TEST_F(TurnFlowTest, LeaveQuestionEndsTheRunEitherWay) {
  // X is no answer and is passed over, then N leaves at once; Y goes by way of the scores menu,
  // which 5 leaves. The loop variable is a std::string, so the comparison with "Y5" below goes by
  // content.
  for (const std::string keys : {"XN", "Y5"}) {
    ForgetShown();
    Type(keys);
    EXPECT_EQ(test::EndReasonOf([&] { LeaveQuestion(door); }), 4);
    EXPECT_TRUE(Shown(41));
    EXPECT_EQ(Shown(61), keys == "Y5");
    EXPECT_FALSE(KeysLeft());
  }
}

TEST_F(TurnFlowTest, OpeningMenu) {
  struct Case {
    const char* name;
    int callerDisplay;
    std::string keys;
    bool ends;
    int display;  // after
    std::vector<int> shown;
  };
  // A switches the display, 1 for colour and 2 for mono, and turns an unset 0 into colour. In 4XN1
  // the quit question passes over X, N returns to the menu and 1 plays. In 251 the scores menu is
  // left with 5, and in 2451 its key 4 does nothing without a league.
  const Case cases[] = {
      {"Play", 1, "1", false, 1, {25}},
      {"IgnoredKeysThenPlay", 1, "7Z1", false, 1, {25}},
      {"ColourToMonoAndBack", 1, "AA1", false, 1, {25}},
      {"ColourToMono", 1, "A1", false, 2, {25}},
      {"NoChoiceBecomesColour", 0, "A1", false, 1, {25}},
      {"QuitAnsweredNo", 1, "4XN1", false, 1, {25, 35}},
      {"QuitAnsweredYes", 1, "4Y", true, 1, {25, 35}},
      {"ScoresAndBack", 1, "251", false, 1, {25, 61}},
      {"ScoresIgnoreLeagueMembersWithoutALeague", 1, "2451", false, 1, {25, 61}},
      {"Instructions", 1, "3X1", false, 1, {25, 18, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door.term.callerDisplay = static_cast<Display>(c.callerDisplay);
    ForgetShown();
    Type(c.keys);
    if (c.ends) {
      // Quitting from the menu ends the run with reason 3, where the leave question gives 4.
      EXPECT_EQ(test::EndReasonOf([&] { OpeningMenu(door); }), 3);
    } else {
      OpeningMenu(door);
      EXPECT_FALSE(door.visit.scoresFromMenu);
      EXPECT_EQ(world.console.RowText(1), std::string(80, ' ')) << "screen cleared";
    }
    for (int msg : c.shown) EXPECT_TRUE(Shown(msg)) << "message " << msg;
    EXPECT_EQ(door.term.callerDisplay, static_cast<Display>(c.display));
    EXPECT_FALSE(door.term.hotKeysActive);
    EXPECT_FALSE(KeysLeft());
  }
}

TEST_F(TurnFlowTest, QuitAnsweredNoBlanksTheQuestionLineWithoutRedrawingTheMenu) {
  test::FakeLink& link = world.ConnectCaller();
  // The caller's keys are spaced out, so N comes after the question that 4 brings up.
  link.Receive("4", 2);
  link.Receive("N", 4);
  link.Receive("1", 6);
  OpeningMenu(door);
  const std::string sent = link.TakeSent();
  // Bright yellow on black, cursor to row 17, column 25, then 40 blanks over the question.
  const std::string blanks = "\x1B[1;33m\x1B[40m\x1B[17;25H" + std::string(40, ' ');
  EXPECT_NE(sent.find(blanks), std::string::npos);
  // The first screen clear after the blanks must also be the last one sent. A menu drawn anew
  // after N would add another clear in between.
  EXPECT_EQ(sent.find("\x1B[2J", sent.find(blanks)), sent.rfind("\x1B[2J"))
      << "after the blanking only key 1 clears the screen";
}

TEST_F(TurnFlowTest, KeyTypedWhileTheMenuDrawsIsTheFirstChoice) {
  world.console.Type("3", 0);  // waiting before the menu starts drawing
  // Queued behind the 3, which opens the instructions; X and 1 then lead through them and on to
  // play.
  Type("X1");
  OpeningMenu(door);
  EXPECT_TRUE(Shown(18)) << "the key read while drawing was taken as the choice";
  EXPECT_FALSE(KeysLeft());
}

}  // namespace
}  // namespace pr
