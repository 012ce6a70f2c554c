#include "platform/link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "door/port_setting.h"
#include "platform/errors.h"
#include "platform/posix.h"

namespace pr {
namespace {

constexpr char kIac = '\xff', kWill = '\xfb', kWont = '\xfc', kDo = '\xfd', kDont = '\xfe';

TEST(LinkOpenerTest, ASettingOfZeroOpensNone) {
  auto opener = MakeLinkOpener();
  EXPECT_EQ(opener->Open(LinkRequest{ParsePortSetting("0"), "", false}), nullptr);
  EXPECT_EQ(opener->Open(LinkRequest{ParsePortSetting("&H0"), "", true}), nullptr);
}

// A mistyped setting fails the start at once rather than leaving the caller unanswered.
TEST(LinkOpenerTest, AnUnopenablePortIsError57) {
  auto opener = MakeLinkOpener();
  for (const char* setting :
       {"&H2A0", "FD987", "null", "nosuchdevice0", "COM2", "/dev/ttyUSB99", "", "../etc/passwd"}) {
    SCOPED_TRACE(setting);
    try {
      opener->Open(LinkRequest{ParsePortSetting(setting), "", false});
      ADD_FAILURE() << "opened";
    } catch (const DoorError& e) {
      EXPECT_EQ(e.Number(), kErrDeviceIo);
    }
  }
}

// Everything the peer has been sent so far.
std::string Drain(int fd) {
  std::string out;
  char buffer[1024];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

void Put(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Received bytes as the door reads them, waiting (in poll, on the link's descriptor) until
// the count is there.
std::string Receive(Link& link, size_t count) {
  std::string got;
  for (int tries = 0; got.size() < count && tries < 50; ++tries) {
    while (link.ByteWaiting()) got += static_cast<char>(link.ReadByte());
    if (got.size() < count) {
      pollfd p{link.InputFd(), POLLIN, 0};
      poll(&p, 1, 100);
    }
  }
  return got;
}

class SocketLinkTest : public testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    door_ = pair[0];
    peer_ = pair[1];
    link_ = MakeLinkOpener()->Open(
        LinkRequest{ParsePortSetting("FD" + std::to_string(door_)), "", false});
    ASSERT_NE(link_, nullptr);
  }
  void TearDown() override {
    link_.reset();
    close(door_);
    if (peer_ >= 0) close(peer_);
  }
  int door_ = -1, peer_ = -1;
  std::unique_ptr<Link> link_;
};

TEST_F(SocketLinkTest, NegotiatesLikeADoorAndCarriesBytesBothWays) {
  EXPECT_TRUE(link_->Flush());
  const std::string offer = Drain(peer_);
  for (std::string command : {std::string{kIac, kWill, 1}, std::string{kIac, kWill, 3},
                              std::string{kIac, kDont, 34}})
    EXPECT_NE(offer.find(command), std::string::npos) << testing::PrintToString(offer);

  link_->Send("Hello \xff\xdb");
  EXPECT_TRUE(link_->Flush());
  EXPECT_EQ(Drain(peer_), "Hello \xff\xff\xdb");  // IAC escaped, CP437 passed as it is

  // The client agrees, asks for something a door does not do, and types.
  Put(peer_, std::string{kIac, kDo, 1, kIac, kDo, 24} + "ab" + std::string{kIac, kIac} + "\r\n" +
                 "c\r" + std::string(1, '\0') + "d");
  EXPECT_EQ(Receive(*link_, 7), "ab\xff\rc\rd");
  EXPECT_TRUE(link_->Flush());
  EXPECT_EQ(Drain(peer_), (std::string{kIac, kWont, 24}));
  EXPECT_FALSE(link_->CarrierLost());
}

// The door answers no subnegotiation: each is taken off the stream to its IAC SE, however
// long, and an IAC IAC inside one does not end it.
TEST_F(SocketLinkTest, SubnegotiationsAreNeverKeysWhateverTheirLength) {
  const char kSb = '\xfa', kSe = '\xf0';
  Put(peer_, std::string{'a', kIac, kSb, 31, 0, 80, 0, 24, kIac, kSe} + "b");
  EXPECT_EQ(Receive(*link_, 2), "ab");
  // Longer than the telnet parser's buffer, the stream cut up as a network would.
  const std::string longOne = std::string{kIac, kSb, 24} + std::string(16400, 'x') + "4" +
                              std::string{kIac, kIac} + "5" + std::string{kIac, kSe} + "c";
  for (size_t at = 0; at < longOne.size(); at += 3000) Put(peer_, longOne.substr(at, 3000));
  EXPECT_EQ(Receive(*link_, 1), "c");
  EXPECT_FALSE(link_->ByteWaiting());
  // Commands around them still work.
  Put(peer_, std::string{kIac, kDo, 3, kIac, kSb, 1, kIac, kSe, kIac, kWill, 24} + "d");
  EXPECT_EQ(Receive(*link_, 1), "d");
}

// The queue is written as the line takes it, never waiting: what the line cannot take stays
// queued, in order, until there is room.
TEST_F(SocketLinkTest, WhatTheLineCannotTakeStaysQueuedInOrder) {
  ASSERT_TRUE(link_->Flush());
  Drain(peer_);
  std::string bytes;
  for (int i = 0; bytes.size() < 2'000'000; ++i) bytes += std::to_string(i) + ",";
  link_->Send(bytes);
  EXPECT_FALSE(link_->Flush());
  EXPECT_GT(link_->Pending(), 0u);
  pollfd room{link_->OutputFd(), POLLOUT, 0};
  EXPECT_EQ(poll(&room, 1, 0), 0) << "a full line reported room";
  std::string got;
  char buffer[65536];
  while (got.size() < bytes.size()) {
    link_->Flush();
    pollfd p{peer_, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 1000), 0);
    const ssize_t n = read(peer_, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(link_->Flush());
  EXPECT_EQ(link_->Pending(), 0u);
}

TEST_F(SocketLinkTest, ADroppedLineIsAHangUp) {
  link_->Send("never");
  link_->Drop();
  EXPECT_EQ(link_->Pending(), 0u);
  EXPECT_TRUE(link_->CarrierLost());
  EXPECT_EQ(link_->OutputFd(), -1);
  link_->Send("nor this");
  EXPECT_TRUE(link_->Flush());
  EXPECT_EQ(Drain(peer_).find("never"), std::string::npos);
}

TEST_F(SocketLinkTest, CarrierIsLostWhenThePeerHangsUp) {
  Drain(peer_);
  close(peer_);
  peer_ = -1;
  EXPECT_TRUE(link_->CarrierLost());
  link_->Send("no one there");  // quietly, and no SIGPIPE ends the test
  EXPECT_FALSE(link_->ByteWaiting());
  EXPECT_EQ(link_->ReadByte(), -1);
}

TEST(PipeLinkTest, APipeCarriesBytesAndItsEndIsAHangUp) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto link = MakeLinkOpener()->Open(
      LinkRequest{ParsePortSetting("FD" + std::to_string(fds[0])), "", false});
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->ByteWaiting());
  Put(fds[1], "\x1b[A\xff");
  EXPECT_EQ(Receive(*link, 4), "\x1b[A\xff");  // no telnet on a pipe: every byte counts
  EXPECT_FALSE(link->CarrierLost());
  close(fds[1]);
  EXPECT_TRUE(link->CarrierLost());
  link->Close();
  link->Close();
  EXPECT_EQ(link->InputFd(), -1);
  close(fds[0]);
}

// The line a DOOR32.SYS hands over: its comm type says whether telnet is spoken on it.
std::unique_ptr<Link> OpenHanded(int fd, Telnet telnet) {
  PortTarget port = ParsePortSetting("FD" + std::to_string(fd));
  port.telnet = telnet;
  return MakeLinkOpener()->Open(LinkRequest{port, "", false});
}

TEST(HandedLineTest, ADecodedConnectionCarriesPlainBytesEvenOnASocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  auto link = OpenHanded(pair[0], Telnet::kNever);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Drain(pair[1]), "");  // no negotiation
  link->Send("\xff\xdb");
  EXPECT_TRUE(link->Flush());
  EXPECT_EQ(Drain(pair[1]), "\xff\xdb");
  Put(pair[1], std::string{kIac, kDo, 1} + "\r\n");
  EXPECT_EQ(Receive(*link, 5), (std::string{kIac, kDo, 1} + "\r\n"));
  link.reset();
  close(pair[0]);
  close(pair[1]);
}

TEST(HandedLineTest, ATelnetConnectionIsSpokenTelnetWhateverTheDescriptor) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  auto link = OpenHanded(slave, Telnet::kAlways);
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->Flush());
  EXPECT_NE(Drain(master).find(std::string{kIac, kWill, 1}), std::string::npos);
  Put(master, std::string{kIac, kWill, 3} + "ab" + std::string{kIac, kIac} + "\r\n");
  EXPECT_EQ(Receive(*link, 4), "ab\xff\r");
  link->Send("\xff");
  EXPECT_TRUE(link->Flush());
  EXPECT_EQ(Drain(master), "\xff\xff");
  link.reset();
  close(master);
  close(slave);
}

TEST(TtyLinkTest, ATerminalLineIsRawWhileOpenAndRestoredOnClose) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_lflag & ICANON);
  auto link = MakeLinkOpener()->Open(
      LinkRequest{ParsePortSetting("FD" + std::to_string(slave)), "", false});
  ASSERT_NE(link, nullptr);
  termios during{};
  tcgetattr(slave, &during);
  EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(cfgetospeed(&during), cfgetospeed(&before));  // the speed is the BBS's

  Put(master, "x\r\x03");
  EXPECT_EQ(Receive(*link, 3), "x\r\x03");  // no line editing, no signals
  link->Send("\r\n\xb0");
  EXPECT_TRUE(link->Flush());
  EXPECT_EQ(Drain(master), "\r\n\xb0");  // no output processing

  link->Close();
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_TRUE(after.c_lflag & ICANON);
  close(master);
  close(slave);
}

// A line handed over in blocking mode is written without blocking, and left in its mode.
TEST(TtyLinkTest, AFullBlockingLineNeverBlocksTheDoor) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ASSERT_FALSE(fcntl(slave, F_GETFL) & O_NONBLOCK);
  auto link = MakeLinkOpener()->Open(
      LinkRequest{ParsePortSetting("FD" + std::to_string(slave)), "", false});
  ASSERT_NE(link, nullptr);
  link->Send(std::string(1'000'000, 'x'));
  EXPECT_FALSE(link->Flush());  // returns: the terminal holds far less
  EXPECT_GT(link->Pending(), 0u);
  EXPECT_FALSE(fcntl(slave, F_GETFL) & O_NONBLOCK);
  link.reset();
  close(master);
  close(slave);
}

TEST(TtyLinkTest, HangingUpTheTerminalIsCarrierLost) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  auto link = MakeLinkOpener()->Open(
      LinkRequest{ParsePortSetting("FD" + std::to_string(slave)), "", false});
  ASSERT_NE(link, nullptr);
  EXPECT_FALSE(link->CarrierLost());
  close(master);
  EXPECT_TRUE(link->CarrierLost());
  link->Send("gone");
  link.reset();
  close(slave);
}

// The link a pseudo-terminal's slave gives when the port setting names it ("pts/N"); before
// gets the slave's modes as the link found them.
std::unique_ptr<Link> OpenByName(int& master, int& slave, termios* before = nullptr) {
  char name[64] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return nullptr;
  if (before) tcgetattr(slave, before);
  const std::string path = name;
  EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u);
  return MakeLinkOpener()->Open(LinkRequest{ParsePortSetting(path.substr(5)), "", false});
}

TEST(TtyLinkTest, APtyNamedAsTheDeviceGetsItsModesBackOnClose) {
  int master = -1, slave = -1;
  termios before{};
  auto link = OpenByName(master, slave, &before);
  ASSERT_NE(link, nullptr);
  ASSERT_TRUE(before.c_lflag & ICANON);
  link.reset();
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  close(master);
  close(slave);
}

// A pseudo-terminal named as the serial device: the link opens it itself, raw with modem
// control on. A pty has no modem lines (TIOCMGET fails), which is no hang-up; the caller's
// side closing is one, whether the door is waiting for keys or has output queued.
TEST(TtyLinkTest, APtyNamedAsTheDeviceIsOpenedRawAndItsHangUpIsCarrierLost) {
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "output queued" : "idle");
    int master = -1, slave = -1;
    auto link = OpenByName(master, slave);
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link->InputFd(), slave) << "opened by name, not handed over";
    termios during{};
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_cflag & CLOCAL);

    Put(master, "5");
    EXPECT_EQ(Receive(*link, 1), "5");
    EXPECT_FALSE(link->CarrierLost()) << "no modem lines is not a hang-up";
    if (writing) {
      link->Send(std::string(1'000'000, 'x'));
      EXPECT_FALSE(link->Flush());
      EXPECT_FALSE(link->CarrierLost());
    }
    close(master);
    EXPECT_TRUE(link->CarrierLost());
    link.reset();
    close(slave);
  }
}

}  // namespace
}  // namespace pr
