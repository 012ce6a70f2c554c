// The test host's files as the door reads them.
#include "host_files.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "shell/drop_files.h"

namespace pr::test {
namespace {

using host::DropKind;

TEST(HostFilesTest, TheHostKnowsItsOwnConfigurationFromASysops) {
  for (DropKind kind : {DropKind::kDoor32, DropKind::kDoorSys}) {
    const std::string text = host::HostConfigText(kind);
    EXPECT_TRUE(host::IsHostConfig(text));
    // The CR LF on both sides makes this match a whole line, not a part of a longer one.
    EXPECT_NE(text.find("\r\n" + host::DropFileName(kind) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nnodes/node%PR_NODE%/\r\n"), std::string::npos);
  }
  EXPECT_FALSE(host::IsHostConfig("STDIO\r\nN\r\nThe Dice Den\r\n"));
}

// Writes a drop file with the host's code and reads it back with the door's, so the two must agree
// on the format. The name comes back in capitals.
TEST(HostFilesTest, TheDoorReadsTheCallerOfEachDropFile) {
  const host::HostCaller caller{.name = "Tom Telnet", .node = 4, .minutes = 45, .speed = "38400"};
  for (DropKind kind : {DropKind::kDoor32, DropKind::kDoorSys}) {
    SCOPED_TRACE(host::DropFileName(kind));
    FakeWorld world;
    Door& door = *world.door;
    // Makes the fake platform report the host's descriptor as an inherited socket, which is what
    // the DOOR32 case hands over.
    world.links.descriptors_[host::kDoor32Descriptor] = Inherited::kSocket;
    door.config.portSetting = "STDIO";
    door.config.dropFileName = host::DropFileName(kind);
    door.config.dropFilePath = host::DropFileName(kind);
    world.dir.Write(host::DropFileName(kind), host::DropFileText(kind, caller));
    const DropCaller read = ReadDropFile(door);
    EXPECT_EQ(read.userName, "TOM TELNET");
    EXPECT_EQ(read.minutes, 45);
    EXPECT_TRUE(read.ansi);
    EXPECT_FALSE(read.local);
    EXPECT_EQ(read.speedText, "38400");
    // Only this kind yields a line with a descriptor and telnet setting; for the other, read.line
    // must be empty although the port setting is the same.
    if (kind == DropKind::kDoor32) {
      ASSERT_TRUE(read.line);
      EXPECT_EQ(read.line->fd, host::kDoor32Descriptor);
      EXPECT_EQ(read.line->telnet, Telnet::kAlways);
      EXPECT_EQ(read.nodeText, "4");
    } else {
      EXPECT_FALSE(read.line);
    }
  }
}

}  // namespace
}  // namespace pr::test
