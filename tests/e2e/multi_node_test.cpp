// Several nodes on one door directory at the same moment.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "door_dir.h"
#include "door_process.h"
#include "door_steps.h"

namespace pr::e2e {
namespace {

// Starts eight door processes that share one door directory, each with its own drop file, and
// holds them all at the first key prompt before releasing them together, so that their sign-ins
// overlap. The player file and log are read only after every process has exited, and must then
// hold one record and one unbroken entry for each caller.
TEST(MultiNodeTest, EightNodesSigningInAtOnceLeaveEightRecords) {
  const std::vector<std::string> names = {"ALICE ADAMS", "BOB BROWN",  "CAROL CLARK",
                                          "DAVE DAVIS",  "ERIN EVANS", "FRANK FOSTER",
                                          "GRACE GREEN", "HENRY HILL"};
  DoorDir dir;
  auto config = StandardConfig();
  config[1] = "Y";
  config[5] = "node%NODE%/";
  dir.WriteConfig(config);
  RemoveTitlePictures(dir);
  std::vector<std::unique_ptr<DoorProcess>> nodes;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string node = std::to_string(i + 1);
    DoorSysCaller caller;
    caller.name = names[i];
    dir.Write("node" + node + "/DOOR.SYS", CrLfText(DoorSysLines(caller)));
    DoorOptions options = DoorIn(dir, {});
    // NODE fills in the configured path: the third process reads node3/DOOR.SYS, written for it
    // just above.
    options.env = {{"NODE", node}};
    nodes.push_back(std::make_unique<DoorProcess>(options));
  }
  // No key is sent until all are waiting here; otherwise an early node could finish signing in
  // before a later one had started.
  for (size_t i = 0; i < nodes.size(); ++i) {
    ASSERT_TRUE(WaitForPressAnyKey(*nodes[i])) << "node " << i + 1;
    EXPECT_EQ(nodes[i]->Screen().Find("Baud: Local / Node " + std::to_string(i + 1)),
              std::make_pair(24, 2));
  }

  // One key to each in a row: the eight sign-ins run at the same moment.
  for (auto& node : nodes) node->Send(" ");
  std::string menu = Sample(dir, 25);
  for (size_t i = 0; i < nodes.size(); ++i)
    ASSERT_TRUE(nodes[i]->WaitFor(menu, 30)) << "node " << i + 1;
  for (auto& node : nodes) node->Send(keys::kF10);
  for (size_t i = 0; i < nodes.size(); ++i)
    EXPECT_TRUE(nodes[i]->ExitsCleanly()) << "node " << i + 1;

  auto players = dir.Players();
  // A multiset keeps duplicates, so a caller recorded twice fails the comparison just as a lost
  // one does.
  std::multiset<std::string> signedIn;
  for (const auto& player : players) {
    signedIn.insert(RightTrim(player.name));
    EXPECT_TRUE(player.playedDay[1]) << player.name;
    EXPECT_EQ(player.daysPlayed, 1) << player.name;
  }
  EXPECT_EQ(signedIn, std::multiset<std::string>(names.begin(), names.end()));
  EXPECT_EQ(players.size(), names.size());

  // Each node's log entry is whole: its three lines together.
  auto log = dir.LogLines();
  // Eight entries make 24 lines; stopping on any other count keeps at + 1 and at + 2 inside the
  // log.
  ASSERT_EQ(log.size(), 3 * names.size());
  std::set<std::string> loggedIn;
  for (size_t at = 0; at < log.size(); at += 3) {
    EXPECT_EQ(log[at], std::string(58, '='));
    EXPECT_TRUE(log[at + 1].starts_with("IN: ")) << log[at + 1];
    EXPECT_TRUE(log[at + 2].ends_with(" Forced Off By Sysop")) << log[at + 2];
    // In "IN: BOB BROWN 14:05" the time is found at 13, so 9 characters from position 4 give the
    // name.
    loggedIn.insert(log[at + 1].substr(4, log[at + 1].find(" 14:") - 4));
  }
  EXPECT_EQ(loggedIn, std::set<std::string>(names.begin(), names.end()));
}

}  // namespace
}  // namespace pr::e2e
