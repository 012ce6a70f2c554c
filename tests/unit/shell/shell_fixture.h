// A door directory for the shell's tests: configuration and drop files written line by line,
// and a message library whose messages only leave a mark showing that they were played.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "marker_library.h"
#include "term/screens/message_library.h"

namespace pr::test {

inline constexpr char kMark = '#';

inline std::string ShellMarkLibrary() { return test::MarkerLibrary(kMark); }

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// count lines, all empty but the ones given (numbered from 1).
inline std::string NumberedLines(const std::map<int, std::string>& given, int count) {
  std::vector<std::string> lines(static_cast<size_t>(count));
  for (const auto& [n, text] : given) lines[static_cast<size_t>(n - 1)] = text;
  return Lines(lines);
}

// The 14 lines of a working single-node configuration with a DOOR.SYS in the door directory.
inline std::vector<std::string> StandardConfig() {
  return {"1",         "N",          "The Dice Den", "Ann Sysop", "DOOR.SYS",
          "",          "LOG",        "BULL.ASC",     "BULL.ANS",  "Synchronet",
          "Roll well!", "3",         "2",            "20"};
}

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() { world.dir.Write("PIP-RUSH.SLB", ShellMarkLibrary()); }

  void Config(const std::vector<std::string>& lines) const {
    world.dir.Write("PIP-RUSH.CFG", Lines(lines));
  }
  // Keys typed one a second from now on: each prompt drops the type-ahead it finds.
  void TypeKeys(const std::string& keys) {
    double at = world.clock.Elapsed();
    for (char key : keys) world.console.Type(std::string(1, key), at += 1);
  }
  bool Shown(int msgNo) const { return world.console.screen_.At(25, msgNo).ch == kMark; }
  int MarksShown() const {
    int marks = 0;
    for (int col = 1; col <= 80; ++col) marks += world.console.screen_.At(25, col).ch == kMark;
    return marks;
  }
  std::string Row(int row) const { return world.console.RowText(row); }
  bool ScreenHas(const std::string& text) const {
    for (int row = 1; row <= 25; ++row)
      if (Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  std::string File(const std::string& name) const { return world.dir.Read(name); }
  bool Exists(const std::string& name) const { return world.dir.Exists(name); }

  FakeWorld world;
  Door& door = *world.door;
};

}  // namespace pr::test
