// A door for terminal tests: a caller with 30 minutes left on a fake line whose sends are
// kept piece by piece, and helpers to lay out a message library.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fake_platform.h"
#include "platform/errors.h"
#include "term/screens/message_library.h"

namespace pr::test {

// A fake line that also keeps each send apart, to see how the bytes were split.
class PieceLink : public FakeLink {
 public:
  void Send(std::string_view bytes) override {
    pieces_.emplace_back(bytes);
    FakeLink::Send(bytes);
  }
  std::vector<std::string> pieces_;
};

inline std::string Esc(const std::string& rest) { return "\x1b" + rest; }

class TermTest : public ::testing::Test {
 protected:
  TermTest() : door(*world.door) {
    world.StartGame(30 * 60);
    door.caller.minutesLeft = 30;
    door.caller.lastShownMinutes = 30;
    door.term.eraseLocal = "\b \b";
    door.term.eraseRemote = "\b \b";
  }

  // A caller on the line; the returned link keeps what the door sends.
  PieceLink& Caller() {
    auto link = std::make_unique<PieceLink>();
    link->clock_ = &world.clock;
    PieceLink& ref = *link;
    door.link = std::move(link);
    world.waiter.link_ = &ref;
    door.term.localMode = false;
    door.term.portOpen = true;
    return ref;
  }

  void Local() { door.term.localMode = true; }

  void Library(const std::vector<LibraryMessage>& messages) {
    world.dir.Write("PIP-RUSH.SLB", EncodeLibrary(messages));
  }
  // A library of 70 messages: the given texts, every other number empty.
  void Messages(std::initializer_list<std::pair<int, std::string>> texts) {
    std::vector<LibraryMessage> messages(70, LibraryMessage{"x", ""});
    for (const auto& [n, text] : texts) messages[n - 1] = LibraryMessage{"m" + std::to_string(n), text};
    Library(messages);
  }

  ScreenModel& Screen() { return world.console.screen_; }
  std::string Row(int row) { return world.console.RowText(row); }
  std::string Cells(int row, int col, int n) { return Row(row).substr(col - 1, n); }

  FakeWorld world;
  Door& door;
};

}  // namespace pr::test
