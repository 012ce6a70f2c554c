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
    bool named;
  } cases[] = {
      {"STDIO", Kind::kStdio, -1, "", false},
      {" stdio ", Kind::kStdio, -1, "", false},
      {"FD3", Kind::kDescriptor, 3, "", false},
      {"fd 12", Kind::kDescriptor, 12, "", false},
      {"1", Kind::kDevice, -1, "ttyS0", false},
      {"4", Kind::kDevice, -1, "ttyS3", false},
      {"  2", Kind::kDevice, -1, "ttyS1", false},
      {"&H3F8", Kind::kDevice, -1, "ttyS0", false},
      {"&h2f8", Kind::kDevice, -1, "ttyS1", false},
      {"&H3E8", Kind::kDevice, -1, "ttyS2", false},
      {"&H2E8", Kind::kDevice, -1, "ttyS3", false},
      {"1016", Kind::kDevice, -1, "ttyS0", false},  // 3F8h in decimal
      {"&H2A0", Kind::kNoSuchPort, -1, "", false},
      {"9", Kind::kNoSuchPort, -1, "", false},
      {"ttyUSB0", Kind::kDevice, -1, "ttyUSB0", true},
      {"/dev/ttyACM1", Kind::kDevice, -1, "ttyACM1", true},
      {"0", Kind::kDevice, -1, "0", true},
      {"", Kind::kNone, -1, "", false},
      {"../etc/passwd", Kind::kNone, -1, "", false},
      {"/dev/../etc/x", Kind::kNone, -1, "", false},
      {"sub/ttyS0", Kind::kNone, -1, "", false},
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
      EXPECT_EQ(t.named, c.named);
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
