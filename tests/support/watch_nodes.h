// What the watch tests of both systems compare: the names of the nodes listed, every one a
// door to watch, and a screen told apart by one cell.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_model.h"
#include "platform/watch.h"

namespace pr::test {

inline std::vector<std::string> DoorNames(const std::vector<WatchNode>& nodes) {
  std::vector<std::string> names;
  for (const WatchNode& node : nodes) {
    EXPECT_EQ(node.reach, WatchReach::kDoor) << node.name;
    names.push_back(node.name);
  }
  return names;
}

inline ScreenModel WithCell(uint8_t ch) {
  ScreenModel screen;
  screen.Set(3, 4, Cell{ch, 0x1F});
  return screen;
}

}  // namespace pr::test
