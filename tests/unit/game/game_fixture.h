// A door ready for a hand: a caller with an hour left, a record with hands to play, and a
// message library whose messages only leave a mark showing that they were played.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "game/rules.h"
#include "marker_library.h"
#include "standings/player_file.h"
#include "term/screens/message_library.h"

namespace pr {

using test::MarkerLibrary;

class GameFixture : public ::testing::Test {
 protected:
  GameFixture() {
    world.dir.Write("PIP-RUSH.SLB", MarkerLibrary());
    world.dir.Write("PIP-RUSH.HPS", "How to play\r\nShut the box\r\n");
    door.term.localMode = true;
    world.StartGame(3600);
    door.visit.playDay = 1;
    PlayerRecord& record = door.visit.record;
    record.name = "ALICE" + std::string(25, ' ');
    record.lastPlayed = "04-01-1996";
    record.playedDay[1] = true;
    record.handsAllowed[1] = 3;
    record.handsPlayed[1] = 1;
    StoreRecord();
    ResetHand(door.hand);
  }

  void StoreRecord() {
    world.dir.Write("PIP-RUSH.DAT", EncodePlayerRecord(door.visit.record));
    door.visit.playerRecNo = 1;
  }
  PlayerRecord StoredRecord() const {
    return DecodePlayerRecord(world.dir.Read("PIP-RUSH.DAT"));
  }

  // The hand with only the given tiles open, awaiting a throw.
  void OnlyOpen(std::initializer_list<int> tiles) {
    HandState& hand = door.hand;
    hand.tileOpen.fill(false);
    hand.openSum = 0;
    for (int n : tiles) {
      hand.tileOpen[n] = true;
      hand.openSum = static_cast<int16_t>(hand.openSum + n);
    }
  }

  bool Shown(int msgNo) const { return world.console.screen_.At(25, msgNo).ch == '*'; }
  void ForgetShown() {
    for (int col = 1; col <= 80; ++col) world.console.screen_.Set(25, col, Cell{});
  }
  // Local keys two seconds apart from two seconds on: an input wait drops keys typed ahead,
  // and a throw (0.6 s) or the all-shut pause (1 s) ends before the next key arrives.
  void Type(const std::string& keys) {
    lastKeyAt_ = std::max(lastKeyAt_, world.clock.Elapsed());
    for (char key : keys) world.console.Type(std::string(1, key), lastKeyAt_ += 2);
  }
  bool KeysLeft() const { return world.console.KeysLeft(); }

  test::FakeWorld world;
  Door& door = *world.door;

 private:
  double lastKeyAt_ = 0;
};

}  // namespace pr
