#include "door/port_setting.h"

#include <gtest/gtest.h>

namespace pr {
namespace {

TEST(PortSettingTest, NamesTheLineToOpen) {
  using Kind = PortTarget::Kind;
  struct Case {
    const char* text;
    Kind kind;
    int fd;
    const char* device;
  } cases[] = {
      {"STDIO", Kind::kStdio, -1, ""},
      {" stdio ", Kind::kStdio, -1, ""},
      {"FD3", Kind::kDescriptor, 3, ""},
      {"fd 12", Kind::kDescriptor, 12, ""},
      {"1", Kind::kDevice, -1, "ttyS0"},
      {"4", Kind::kDevice, -1, "ttyS3"},
      {"  2", Kind::kDevice, -1, "ttyS1"},
      {"&H3F8", Kind::kDevice, -1, "ttyS0"},
      {"&h2f8", Kind::kDevice, -1, "ttyS1"},
      {"&H3E8", Kind::kDevice, -1, "ttyS2"},
      {"&H2E8", Kind::kDevice, -1, "ttyS3"},
      {"1016", Kind::kDevice, -1, "ttyS0"},  // 3F8h in decimal
      {"&H2A0", Kind::kNoSuchPort, -1, ""},
      {"9", Kind::kNoSuchPort, -1, ""},
      {"ttyUSB0", Kind::kDevice, -1, "ttyUSB0"},
      {"/dev/ttyACM1", Kind::kDevice, -1, "ttyACM1"},
      {"COM2", Kind::kDevice, -1, "COM2"},  // no such name on Linux: opening it fails
      {"0", Kind::kNone, -1, ""},
      {" 00", Kind::kNone, -1, ""},
      {"&H0", Kind::kNone, -1, ""},
      {"0.4", Kind::kNone, -1, ""},
      {"-1", Kind::kNoSuchPort, -1, ""},
      {"", Kind::kNoSuchPort, -1, ""},
      {"../etc/passwd", Kind::kNoSuchPort, -1, ""},
      {"/dev/../etc/x", Kind::kNoSuchPort, -1, ""},
      {"sub/ttyS0", Kind::kNoSuchPort, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PortTarget t = ParsePortSetting(c.text);
    EXPECT_EQ(t.kind, c.kind);
    if (c.kind == Kind::kDescriptor) {
      EXPECT_EQ(t.fd, c.fd);
    }
    if (c.kind == Kind::kDevice) {
      EXPECT_EQ(t.device, c.device);
    }
  }
}

TEST(PortSettingTest, TheDoorsOwnStandardLineIsStdioOrDescriptorZeroOrOne) {
  const struct {
    const char* text;
    bool own;
  } cases[] = {{"STDIO", true}, {"fd 0", true},     {"FD1", true}, {"FD2", false},
               {"1", false},    {"ttyUSB0", false}, {"", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsOwnStandardLine(ParsePortSetting(c.text)), c.own) << c.text;
}

}  // namespace
}  // namespace pr
