// The caller's line on a socket handle and the one wait of the Windows door, on real sockets,
// pipes and events.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/end_signals.h"
#include "platform/errors.h"
#include "platform/link.h"
#include "platform/win32_line.h"
#include "platform/win32_wait.h"

namespace pr {
namespace {

double SecondsOf(const std::function<void()>& wait) {
  const auto start = std::chrono::steady_clock::now();
  wait();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Token(SOCKET s) { return static_cast<int>(s); }

// Wine (8) never ends an overlapped write to a socket that had to wait for room; Windows does.
bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// A connected pair of TCP sockets on 127.0.0.1: the door's end and the caller's.
class SocketPair {
 public:
  SocketPair() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address);
    door = accept(listener, nullptr, nullptr);
    closesocket(listener);
  }
  ~SocketPair() {
    if (caller != INVALID_SOCKET) closesocket(caller);
    closesocket(door);
    WSACleanup();
  }

  // What the caller receives within the seconds, at least the bytes asked for, and all that
  // has come by then.
  std::string CallerReads(size_t atLeast, double seconds = 10) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      const bool enough = got.size() >= atLeast;
      if (!enough && std::chrono::steady_clock::now() >= end) break;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(caller, &readable);
      timeval step{0, enough ? 0 : 100000};
      if (select(0, &readable, nullptr, nullptr, &step) <= 0) {
        if (enough) break;
        continue;
      }
      char buffer[65536];
      const int n = recv(caller, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  void CallerSends(std::string_view bytes) {
    send(caller, bytes.data(), static_cast<int>(bytes.size()), 0);
  }
  void CallerHangsUp() {
    closesocket(caller);
    caller = INVALID_SOCKET;
  }

  SOCKET door = INVALID_SOCKET;
  SOCKET caller = INVALID_SOCKET;
};

std::unique_ptr<Link> OpenOn(SOCKET s, Telnet telnet) {
  LinkRequest request;
  request.port.kind = PortTarget::Kind::kDescriptor;
  request.port.fd = Token(s);
  request.port.telnet = telnet;
  return MakeLinkOpener()->Open(request);
}

// Waits (in the door's one wait) until the link has a byte or has lost its caller.
bool AwaitInput(Link& link, Waiter& waiter, double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!link.ByteWaiting() && !link.CarrierLost()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    waiter.WaitForInput(1, link.InputFd(), -1);
  }
  return true;
}

std::string ReadAll(Link& link) {
  std::string got;
  for (int b = link.ReadByte(); b >= 0; b = link.ReadByte()) got += static_cast<char>(b);
  return got;
}

TEST(Win32LinkTest, InspectTellsASocketAPipeAndAFileApart) {
  SocketPair sockets;
  auto links = MakeLinkOpener();
  EXPECT_EQ(links->Inspect(Token(sockets.door)), Inherited::kSocket);
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  EXPECT_EQ(links->Inspect(WaitToken(readEnd)), Inherited::kPipe);
  wchar_t path[MAX_PATH], dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"prl", 0, path);
  const HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_EQ(links->Inspect(WaitToken(file)), Inherited::kOther);
  // A handle closed is one the door cannot take.
  CloseHandle(writeEnd);
  EXPECT_EQ(links->Inspect(WaitToken(writeEnd)), Inherited::kClosed);
  EXPECT_EQ(links->Inspect(-1), Inherited::kClosed);
  CloseHandle(readEnd);
  CloseHandle(file);
}

TEST(Win32LinkTest, BytesGoBothWaysAndAHangUpIsALostCarrier) {
  SocketPair sockets;
  auto waiter = MakeEventWaiter();
  auto link = OpenOn(sockets.door, Telnet::kNever);
  EXPECT_FALSE(link->ByteWaiting());
  EXPECT_FALSE(link->CarrierLost());

  sockets.CallerSends("keys\xff");
  ASSERT_TRUE(AwaitInput(*link, *waiter));
  EXPECT_EQ(ReadAll(*link), "keys\xff");

  link->Send("screen ");
  link->Send("bytes");
  while (!link->Flush()) waiter->WaitForInputOrRoom(1, -1, -1, link->OutputFd());
  EXPECT_EQ(sockets.CallerReads(12), "screen bytes");

  sockets.CallerHangsUp();
  ASSERT_TRUE(AwaitInput(*link, *waiter));
  EXPECT_TRUE(link->CarrierLost());
  EXPECT_EQ(link->InputFd(), -1);
  link->Close();
}

TEST(Win32LinkTest, TelnetIsSpokenOnTheSocket) {
  SocketPair sockets;
  auto waiter = MakeEventWaiter();
  auto link = OpenOn(sockets.door, Telnet::kAlways);
  ASSERT_TRUE(link->Flush());
  // The door's options first: it will echo.
  const std::string negotiation = sockets.CallerReads(3);
  EXPECT_EQ(negotiation.substr(0, 3), "\xff\xfb\x01");

  // A telnet end of line is one Enter; a doubled IAC one byte FFh.
  sockets.CallerSends(std::string("a\r\0b\r\n\xff\xff", 8));
  std::string got;
  while (got.size() < 5 && AwaitInput(*link, *waiter) && !link->CarrierLost()) got += ReadAll(*link);
  EXPECT_EQ(got, "a\rb\r\xff");

  link->Send("\xff");
  while (!link->Flush()) waiter->WaitForInputOrRoom(1, -1, -1, link->OutputFd());
  EXPECT_EQ(sockets.CallerReads(2), "\xff\xff");
}

// A caller who reads slowly: the door's writes never wait, the queue goes out as he reads, in
// order and whole.
TEST(Win32LinkTest, ALineThatTakesNothingHoldsTheQueueUntilTheCallerReads) {
  if (UnderWine()) GTEST_SKIP() << "wine ends no socket write that waited for room";
  SocketPair sockets;
  auto waiter = MakeEventWaiter();
  auto link = OpenOn(sockets.door, Telnet::kNever);
  std::string sent;
  for (int i = 0; sent.size() < 6 * 1024 * 1024; ++i) sent += std::to_string(i) + ",";
  link->Send(sent);
  bool held = false;
  for (int i = 0; i < 20 && !held; ++i) held = !link->Flush();
  ASSERT_TRUE(held) << "the line took 6 MB unread";
  EXPECT_GT(link->Pending(), 0u);
  EXPECT_GE(link->OutputFd(), 0);

  std::string got;
  while (got.size() < sent.size() && !link->CarrierLost()) {
    got += sockets.CallerReads(1, 1);
    if (!link->Flush()) waiter->WaitForInputOrRoom(0.05, -1, -1, link->OutputFd());
  }
  EXPECT_TRUE(link->Flush());
  EXPECT_EQ(link->Pending(), 0u);
  EXPECT_EQ(link->OutputFd(), -1);
  ASSERT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

TEST(Win32LinkTest, ADroppedLineTakesNoMore) {
  SocketPair sockets;
  auto link = OpenOn(sockets.door, Telnet::kNever);
  link->Send(std::string(4 * 1024 * 1024, 'x'));
  link->Flush();
  link->Drop();
  EXPECT_TRUE(link->CarrierLost());
  EXPECT_EQ(link->Pending(), 0u);
  EXPECT_TRUE(link->Flush());
  EXPECT_EQ(link->OutputFd(), -1);
}

TEST(Win32LinkTest, NoLineButTheSocketHandleOpensOnWindows) {
  auto links = MakeLinkOpener();
  LinkRequest request;
  request.port.kind = PortTarget::Kind::kStdio;
  request.port.setting = "STDIO";
  EXPECT_THROW(links->Open(request), DoorError);
  request.port.kind = PortTarget::Kind::kDevice;
  request.port.device = "COM1";
  EXPECT_THROW(links->Open(request), DoorError);
  request.port.kind = PortTarget::Kind::kNone;
  EXPECT_EQ(links->Open(request), nullptr);
  EXPECT_TRUE(links->SerialDevices().empty());
}

// Bounds far apart, so a loaded machine cannot fail them: a wait that ignores its handle
// takes the whole minute.
TEST(Win32WaiterTest, EndsWhenAHandleIsSignalledAndTakesEachHandleOnce) {
  auto waiter = MakeEventWaiter();
  const HANDLE set = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  const HANDLE unset = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInput(60, WaitToken(unset), WaitToken(set)); }), 30);
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInputOrRoom(60, -1, -1, WaitToken(set)); }), 30);
  // The same handle twice, as a line whose input and output are one.
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInputOrRoom(60, WaitToken(set), -1, WaitToken(set)); }),
            30);
  // Nothing signalled: the time passes whole.
  EXPECT_GE(SecondsOf([&] { waiter->WaitForInput(0.2, WaitToken(unset), -1); }), 0.15);
  EXPECT_GE(SecondsOf([&] { waiter->WaitForInput(0.2, -1, -1); }), 0.15);
  CloseHandle(set);
  CloseHandle(unset);
}

TEST(Win32WaiterTest, AnEndingEventWakesOneWaitAndIsReportedOnce) {
  auto waiter = MakeEventWaiter();
  waiter->CatchEndSignals();
  EXPECT_FALSE(waiter->TakeEndSignal());
  // Noted before the wait began (as the control handler's thread does): the wait still wakes.
  NoteEndSignal();
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInput(60, -1, -1); }), 30);
  EXPECT_TRUE(waiter->TakeEndSignal());
  EXPECT_FALSE(waiter->TakeEndSignal());
  // It woke that wait only.
  EXPECT_GE(SecondsOf([&] { waiter->WaitForInput(0.2, -1, -1); }), 0.15);
}

}  // namespace
}  // namespace pr
