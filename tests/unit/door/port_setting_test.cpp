/*
 * Checks how a port setting becomes something to open. SplitIrqPart separates the port from the
 * IRQ, ParsePortSetting sorts the port into standard input/output, a descriptor, a device, a bare
 * address or no port, and ResolvePortAddress turns a bare address into a device using a list of
 * serial devices. FossilPort reads the same kind of text by narrower rules, and IsOwnStandardLine
 * judges a parsed result. Paths that lead outside the accepted device names have to be refused at
 * the parsing step.
 */
#include "door/port_setting.h"

#include <gtest/gtest.h>

#include <vector>

namespace pr {
namespace {

// Port numbers count from 1 and devices from 0, so "4" is ttyS3. The four standard I/O addresses
// name the same devices as the numbers 1 to 4; another positive number, such as 9, stays an
// address to be looked up later. "0.4" rounds to 0 and so means no port, whereas a negative number
// or an empty text is a port that does not exist.
TEST(PortSettingTest, NamesTheLineToOpen) {
  using Kind = PortTarget::Kind;
  struct Case {
    const char* text;
    Kind kind;
    int fd;
    const char* device;
    // Defaulted so that only the address rows need to give it.
    int64_t address = 0;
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
      {"&H2A0", Kind::kAddress, -1, "", 0x2A0},
      {"&h2a8 ", Kind::kAddress, -1, "", 0x2A8},
      {"9", Kind::kAddress, -1, "", 9},
      {"-3", Kind::kNoSuchPort, -1, ""},
      {"ttyUSB0", Kind::kDevice, -1, "ttyUSB0"},
      {"/dev/ttyACM1", Kind::kDevice, -1, "ttyACM1"},
      {"pts/3", Kind::kDevice, -1, "pts/3"},
      {" /dev/pts/12 ", Kind::kDevice, -1, "pts/12"},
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
      // Of /dev/pts only the numbered slaves: not its multiplexer, nothing below or above.
      {"pts/ptmx", Kind::kNoSuchPort, -1, ""},
      {"/dev/pts/", Kind::kNoSuchPort, -1, ""},
      {"pts/3a", Kind::kNoSuchPort, -1, ""},
      {"pts/-3", Kind::kNoSuchPort, -1, ""},
      {"pts/../../etc/passwd", Kind::kNoSuchPort, -1, ""},
      {"/dev/pts/../sda", Kind::kNoSuchPort, -1, ""},
      {"pts/3/x", Kind::kNoSuchPort, -1, ""},
      {"/dev/pts/0123456789", Kind::kNoSuchPort, -1, ""},
      {"/dev/shm/x", Kind::kNoSuchPort, -1, ""},
      {"/etc/passwd", Kind::kNoSuchPort, -1, ""},
      {"dev/ttyS0", Kind::kNoSuchPort, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PortTarget t = ParsePortSetting(c.text);
    EXPECT_EQ(t.kind, c.kind);
    // Descriptor, device and address are each compared only for the kind that uses them; in other
    // rows the -1 or empty text is just a filler.
    if (c.kind == Kind::kDescriptor) {
      EXPECT_EQ(t.fd, c.fd);
    }
    if (c.kind == Kind::kDevice) {
      EXPECT_EQ(t.device, c.device);
    }
    if (c.kind == Kind::kAddress) {
      EXPECT_EQ(t.address, c.address);
    }
    // Expected for every form, the refused ones included, since nothing in these texts sets it.
    EXPECT_EQ(t.telnet, Telnet::kOnSockets);
  }
}

// The IRQ part follows the port part's "/"; a device path keeps its own slashes, so that
// every form that names a device still reaches ParsePortSetting whole.
TEST(PortSettingTest, TheIrqPartFollowsTheSlashAfterThePort) {
  // The slash that counts is the first one after a complete port name. In "pts/3/7" the slash
  // before 3 belongs to the device and the next one starts the IRQ, while "3/7" splits at once. A
  // slash with nothing behind it gives the same empty IRQ as no slash. Leading blanks stay in the
  // port, and the IRQ part is passed on unchecked, as "etc/x" shows.
  const struct {
    const char* text;
    const char* port;
    const char* irq;
  } cases[] = {
      {"&H2E8/5", "&H2E8", "5"},
      {"3/7", "3", "7"},
      {"2/0", "2", "0"},
      {"2", "2", ""},
      {"2/", "2", ""},
      {"STDIO", "STDIO", ""},
      {"ttyUSB0/4", "ttyUSB0", "4"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0", ""},
      {"/dev/ttyUSB0/4", "/dev/ttyUSB0", "4"},
      {" /dev/pts/3", " /dev/pts/3", ""},
      {"/dev/pts/3/7", "/dev/pts/3", "7"},
      {"pts/3", "pts/3", ""},
      {"pts/3/7", "pts/3", "7"},
      {"/dev/../etc/x", "/dev/..", "etc/x"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PortAndIrq parts = SplitIrqPart(c.text);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.irq, c.irq);
  }
  // What is split off never lets a path through that the whole would not.
  EXPECT_EQ(ParsePortSetting(SplitIrqPart("/dev/../etc/x").port).kind,
            PortTarget::Kind::kNoSuchPort);
  // Unsplit, this text would be refused like "pts/3/x", so the split has to come before the parse.
  EXPECT_EQ(ParsePortSetting(SplitIrqPart("/dev/pts/3/7").port).device, "pts/3");
}

// Parsing alone leaves "&H2A0" as an address; the second step finds the entry with that I/O port
// and makes it a device. An address that matches no entry becomes a port that does not exist.
TEST(PortSettingTest, AnotherAddressIsTheSerialDeviceWhoseIoPortItIs) {
  using Kind = PortTarget::Kind;
  // The list has no ttyS1, yet "&H2F8" must still give it: the standard addresses are settled by
  // the parser.
  const std::vector<SerialDevice> devices{{.name = "ttyS0", .ioPort = 0x3F8},
                                          {.name = "ttyS4", .ioPort = 0x2A0},
                                          {.name = "ttyS5", .ioPort = 0x2A8}};
  const struct {
    const char* text;
    Kind kind;
    const char* device;
  } cases[] = {
      {"&H2A0", Kind::kDevice, "ttyS4"},
      {"&H2A8", Kind::kDevice, "ttyS5"},
      {"672", Kind::kDevice, "ttyS4"},  // 2A0h in decimal
      {"&H2B0", Kind::kNoSuchPort, ""},
      {"9", Kind::kNoSuchPort, ""},
      // The standard four and the other forms need no list.
      {"&H2F8", Kind::kDevice, "ttyS1"},
      {"ttyUSB0", Kind::kDevice, "ttyUSB0"},
      {"STDIO", Kind::kStdio, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PortTarget port = ResolvePortAddress(ParsePortSetting(c.text), devices);
    EXPECT_EQ(port.kind, c.kind);
    // Checked in every row, so a port that was not found must carry no device name.
    EXPECT_EQ(port.device, c.device);
    // The text as it was written survives both steps, blanks and number base included.
    EXPECT_EQ(port.setting, c.text);
  }
  // With no serial devices at all, the same address that was found above has nowhere to go.
  EXPECT_EQ(ResolvePortAddress(ParsePortSetting("&H2A0"), {}).kind, Kind::kNoSuchPort);
}

// Here "1" means standard input/output, not ttyS0 as in ParsePortSetting, and "&H1" counts as the
// same number. Descriptors still work, but other ports and device names give no port, even
// "&H3F8", which elsewhere names the first port.
TEST(PortSettingTest, AFossilDriverServesPortOneOnStandardInputOutput) {
  using Kind = PortTarget::Kind;
  const struct {
    const char* text;
    Kind kind;
    int fd;
  } cases[] = {
      {"1", Kind::kStdio, -1},     {" 1", Kind::kStdio, -1},      {"&H1", Kind::kStdio, -1},
      {"STDIO", Kind::kStdio, -1}, {"FD4", Kind::kDescriptor, 4}, {"2", Kind::kNone, -1},
      {"&H3F8", Kind::kNone, -1},  {"0", Kind::kNone, -1},        {"", Kind::kNone, -1},
      {"ttyS0", Kind::kNone, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PortTarget port = FossilPort(c.text);
    EXPECT_EQ(port.kind, c.kind);
    EXPECT_EQ(port.fd, c.fd);
    EXPECT_TRUE(port.device.empty());
  }
}

// Descriptor 2 is standard error and does not count. A plain "1" is a port number, not descriptor
// 1, so it is not the door's own line either.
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
