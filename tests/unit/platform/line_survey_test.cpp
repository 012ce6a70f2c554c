/*
 * Checks two ways of finding out about lines: telling what kind of object a descriptor number
 * refers to, and listing serial ports with their I/O addresses. The descriptor test uses real
 * sockets, pipes and a pseudo-terminal, while the port tests use literal text or a temporary
 * directory standing in for the file system root. Under such a root the kernel's driver list is
 * preferred, and the sysfs entries count when that list is absent.
 */
#include "platform/line_survey.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace pr {
namespace {

TEST(LineSurveyTest, TellsWhatAnInheritedDescriptorIs) {
  int pair[2], fds[2], master = -1, slave = -1;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int null = open("/dev/null", O_RDWR);
  // Duplicating and closing yields a number known to be unused; opening anything else before the
  // check could hand the same number out again.
  const int closed = dup(null);
  close(closed);

  EXPECT_EQ(InspectDescriptor(pair[0]), Inherited::kSocket);
  EXPECT_EQ(InspectDescriptor(fds[0]), Inherited::kPipe);
  EXPECT_EQ(InspectDescriptor(fds[1]), Inherited::kPipe);
  EXPECT_EQ(InspectDescriptor(slave), Inherited::kTerminal);
  EXPECT_EQ(InspectDescriptor(null), Inherited::kOther);
  EXPECT_EQ(InspectDescriptor(closed), Inherited::kClosed);
  EXPECT_EQ(InspectDescriptor(-1), Inherited::kClosed);

  // Looking leaves the line as it was: a byte sent is still there to read.
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  // Inspected again with a byte pending, since a check that read from the socket would swallow it.
  InspectDescriptor(pair[0]);
  char c = 0;
  EXPECT_EQ(read(pair[0], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  for (int fd : {pair[0], pair[1], fds[0], fds[1], master, slave, null}) close(fd);
}

TEST(LineSurveyTest, ReadsTheKernelsSerialDriverList) {
  const std::string list =
      "serinfo:1.0 driver revision:\n"
      "0: uart:16550A port:000003F8 irq:4 tx:0 rx:0 RTS|DTR\n"
      "1: uart:unknown port:000002F8 irq:3\n"
      "4: uart:16550A port:000002A0 irq:5 tx:12 rx:3 CTS|DSR\n"
      "5: uart:16550A port:00000000 irq:0\n"
      "x: uart:16550A port:000002B0 irq:5\n"
      "12: uart:ST16654 port:0000E000 irq:17 tx:0 rx:0\n"
      "garbage without fields\n";
  const std::vector<SerialDevice> devices = ParseSerialDriverList(list);
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].name, "ttyS0");
  EXPECT_EQ(devices[0].ioPort, 0x3F8);
  EXPECT_EQ(devices[1].name, "ttyS4");
  EXPECT_EQ(devices[1].ioPort, 0x2A0);
  EXPECT_EQ(devices[2].name, "ttyS12");
  EXPECT_EQ(devices[2].ioPort, 0xE000);
  EXPECT_TRUE(ParseSerialDriverList("").empty());
}

// A root with /proc and /sys as the kernel lays them out.
class SerialRootTest : public testing::Test {
 protected:
  void Put(const std::string& path, const std::string& text) {
    const std::filesystem::path file = dir_.Path() / path;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // anything reads it.
    std::ofstream(file) << text;
  }
  void Port(const std::string& name, const std::string& port, const std::string& type) {
    Put("sys/class/tty/" + name + "/port", port + "\n");
    Put("sys/class/tty/" + name + "/type", type + "\n");
  }
  test::TempDir dir_;
};

TEST_F(SerialRootTest, WithoutTheDriverListTheSysfsPortsTell) {
  Port("ttyS0", "0x3F8", "4");
  Port("ttyS1", "0x2F8", "0");  // no UART found there
  Port("ttyS4", "0x2A0", "4");
  Port("ttyUSB0", "0x0", "0");
  Put("sys/class/tty/tty1/dev", "4:1\n");
  // ttyS1 drops out for its type 0, ttyUSB0 has neither a port nor a type, and tty1 has no port
  // file at all.
  const std::vector<SerialDevice> devices = ReadSerialDevices(dir_.Path());
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "ttyS0");
  EXPECT_EQ(devices[0].ioPort, 0x3F8);
  EXPECT_EQ(devices[1].name, "ttyS4");
  EXPECT_EQ(devices[1].ioPort, 0x2A0);
}

TEST_F(SerialRootTest, TheDriverListComesFirst) {
  Port("ttyS4", "0x2A0", "4");
  Put("proc/tty/driver/serial", "serinfo:1.0\n6: uart:16550A port:000002A8 irq:5\n");
  const std::vector<SerialDevice> devices = ReadSerialDevices(dir_.Path());
  // One device, not two: ttyS4 exists only in sysfs and is not merged into what the driver list
  // gives.
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "ttyS6");
  // A root that does not exist gives an empty list rather than an exception.
  EXPECT_TRUE(ReadSerialDevices(dir_.Path() / "nothing").empty());
}

}  // namespace
}  // namespace pr
