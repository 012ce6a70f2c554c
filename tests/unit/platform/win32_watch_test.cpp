// The door's watch pipe on Windows and the watcher's side of it, on real named pipes in a
// temporary door directory.
#include "platform/win32_watch.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/win32_line.h"
#include "platform/win32_text.h"
#include "platform/win32_wait.h"
#include "watch_nodes.h"

namespace pr {
namespace {

namespace fs = std::filesystem;

// The markers are made in the working directory: the test runs in a fresh one.
class Win32WatchTest : public testing::Test {
 protected:
  Win32WatchTest() {
    old_ = fs::current_path();
    // The process number keeps test programs running side by side apart, and the counter does the
    // same for the tests within one process.
    dir_ = fs::temp_directory_path() /
           ("pr-watch-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count_));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~Win32WatchTest() override {
    // The directory is left before it is removed, because Windows does not delete a process's
    // current directory. The error code form of remove_all keeps a failed removal from throwing
    // out of the destructor.
    fs::current_path(old_);
    std::error_code error;
    fs::remove_all(dir_, error);
  }

  // Serves whenever the point's event wakes (or a tenth of a second has gone) until the
  // condition holds; false after ten seconds.
  template <class Done>
  bool ServeUntil(PipeWatchPoint& point, Done&& done) {
    // Serve runs after a timeout too, so progress does not depend on the event alone. The
    // condition is asked once a round, after Serve, and may have side effects: several tests
    // receive a frame inside it and keep the result.
    for (int i = 0; i < 100; ++i) {
      WaitForSingleObject(point.WakeHandle(), 100);
      point.Serve();
      if (done()) return true;
    }
    return false;
  }

  static inline int count_ = 0;
  fs::path dir_, old_;
  std::unique_ptr<NodeWatch> watch_ = MakeNodeWatch();
};

using test::WithCell;

// Bounds far apart, so a loaded machine cannot fail them: a wait that misses its wake-up
// takes the whole minute.
constexpr double kLongWait = 60;
// Half of the long wait separates the two outcomes: a wait that was woken ends far below 30
// seconds, one that missed its wake-up lasts 60 and fails.
constexpr double kWokeWithin = 30;

double SecondsOf(const std::function<void()>& wait) {
  const auto start = std::chrono::steady_clock::now();
  wait();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The user's SID in text form, or an empty string when the token tells nothing. EXPECT is used
// because ASSERT returns without a value and does not compile in a function that returns one. The
// token is closed before the result is used, as the facts are a copy.
std::wstring OwnSid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  const std::optional<TokenFacts> facts = FactsOf(token);
  CloseHandle(token);
  return facts ? facts->user : L"";
}

TEST(Win32WatchTrustTest, OnlyTheSameUserLocalSystemAndAdministratorsAreTrusted) {
  const std::wstring own = L"S-1-5-21-1-2-3-1001";
  struct Case {
    TokenFacts peer;
    bool trusted;
  };
  // The own SID is compared whole: S-1-5-21-1-2-3-10010 begins with the own S-1-5-21-1-2-3-1001
  // and is still another user. The flag alone is enough to trust a different user, S-1-5-18 is
  // LocalSystem and needs no flag, and an empty SID is refused.
  const Case cases[] = {
      {{own, false}, true},
      {{L"S-1-5-21-1-2-3-1002", false}, false},
      {{L"S-1-5-21-1-2-3-1002", true}, true},
      {{L"S-1-5-18", false}, true},
      {{L"S-1-5-21-1-2-3-10010", false}, false},
      {{L"", false}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrustedToken(c.peer, own), c.trusted) << NarrowText(c.peer.user);
}

TEST(Win32WatchTrustTest, AProcessTokenTellsItsUser) {
  const std::wstring sid = OwnSid();
  // rfind with position 0 looks at the start only, so the result 0 means that the text begins with
  // this prefix.
  EXPECT_EQ(sid.rfind(L"S-1-5-", 0), 0u);
}

TEST_F(Win32WatchTest, ThePipeIsTheUsersAndAdministratorsOnlyAndGoesWithTheDoor) {
  PipeWatchPoint point;
  ASSERT_EQ(point.Open("2"), "");
  EXPECT_TRUE(fs::is_regular_file("WATCH.2"));
  EXPECT_EQ(point.Path(), "WATCH.2");
  EXPECT_EQ(test::DoorNames(watch_->RunningNodes()), std::vector<std::string>{"2"});

  // The pipe's access list, as a client that reaches it reads it.
  const HANDLE client = CreateFileW(WatchPipeName("2").c_str(), READ_CONTROL, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  // The client was opened with READ_CONTROL, the right that reading a security descriptor needs,
  // and asks for no right to read or write data.
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(client, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  LPWSTR sddl = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr));
  // D:P is an access list closed to inherited entries, and the two entries allow everything (GA)
  // to the own user and to the built-in Administrators (BA). The whole text is compared, so one
  // more entry, a missing one or another order fails.
  EXPECT_EQ(std::wstring(sddl), L"D:P(A;;GA;;;" + OwnSid() + L")(A;;GA;;;BA)")
      << "no one else may connect";
  LocalFree(sddl);
  LocalFree(descriptor);
  CloseHandle(client);

  PipeWatchPoint second;
  // The first point still holds node 2, so the second one is refused with a text instead of taking
  // over. After Close the marker, the listing and the attachment must all agree that no door runs.
  EXPECT_EQ(second.Open("2"), "held by another running door");
  point.Close();
  EXPECT_FALSE(fs::exists("WATCH.2"));
  EXPECT_TRUE(watch_->RunningNodes().empty());
  EXPECT_EQ(watch_->Attach("2").reach, WatchReach::kNotRunning);
}

// Doors of two directories never meet; one directory is one whatever the case it is named
// in; the node's name is the pipe's last part, and a name that is a path reaches nothing.
TEST_F(Win32WatchTest, ThePipeIsNamedAfterTheDirectoryAndTheNode) {
  const std::wstring here = WatchPipeName("1");
  EXPECT_EQ(here.rfind(L"\\\\.\\pipe\\pip-rush-", 0), 0u);
  // The last eight characters are the dash and the marker's name, so the part that depends on the
  // directory stands before them.
  EXPECT_EQ(here.substr(here.size() - 8), L"-WATCH.1");
  EXPECT_NE(WatchPipeName("2"), here);
  std::wstring upper = fs::current_path().wstring();
  // The directory is entered again under its upper-case name. It is the same directory, so a door
  // and a watcher started with different spellings must arrive at the same pipe.
  for (wchar_t& c : upper) c = static_cast<wchar_t>(towupper(c));
  ASSERT_TRUE(SetCurrentDirectoryW(upper.c_str()));
  EXPECT_EQ(WatchPipeName("1"), here);
  fs::create_directory("inner");
  fs::current_path("inner");
  EXPECT_NE(WatchPipeName("1"), here);
  fs::current_path(dir_);

  PipeWatchPoint point;
  ASSERT_EQ(point.Open("1"), "");
  // The door of node 1 is listening here, and three of these names would lead to its number if
  // they were read as paths. The attachment that succeeds afterwards shows that the names were the
  // reason for the refusals.
  for (const std::string name : {"", "..\\1", "../1", "C:1"})
    EXPECT_EQ(watch_->Attach(name).reach, WatchReach::kNotRunning) << name;
  EXPECT_EQ(watch_->Attach("1").reach, WatchReach::kDoor);
}

TEST_F(Win32WatchTest, AMarkerLeftByADoorThatIsGoneIsReplacedAndNotListed) {
  { std::ofstream("WATCH.10", std::ios::binary) << "pip-rush watch point\r\n"; }
  PipeWatchPoint other;
  ASSERT_EQ(other.Open("9"), "");
  // WATCH.10 is still on disk here but no door answers for it, so a marker alone does not put a
  // node into the list.
  EXPECT_EQ(test::DoorNames(watch_->RunningNodes()), std::vector<std::string>{"9"});

  PipeWatchPoint point;
  EXPECT_EQ(point.Open("10"), "");
  // The nodes are expected in the order of their numbers; as text, 10 would come before 9.
  EXPECT_EQ(test::DoorNames(watch_->RunningNodes()), (std::vector<std::string>{"9", "10"}));

  // A file of the name holding something else is somebody else's: left alone.
  { std::ofstream("WATCH.11", std::ios::binary) << "notes"; }
  PipeWatchPoint third;
  EXPECT_EQ(third.Open("11"), "WATCH.11 is a file of another kind");
  // A refused Open must leave the point closed as well as the file untouched, or a watcher could
  // reach a door that has no marker of its own.
  EXPECT_FALSE(third.Listening());
  std::ifstream kept("WATCH.11", std::ios::binary);
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "notes");
  EXPECT_EQ(watch_->Attach("11").reach, WatchReach::kNotRunning);
}

TEST_F(Win32WatchTest, AWatcherSeesTheScreenAndTypesForTheDoor) {
  PipeWatchPoint point;
  ASSERT_EQ(point.Open("1"), "");
  // Nobody is attached yet. The point has to keep this screen, so that a watcher who comes later
  // need not wait for the next change.
  point.Show(WithCell('A'), 0);
  const std::unique_ptr<WatchSession> session = watch_->Attach("1").session;
  ASSERT_NE(session, nullptr);
  // Attaching is the watcher's side alone; the door counts the watcher once its own Serve has run,
  // so the test has to keep serving until then.
  ASSERT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 1; }));

  // The screen shown before the watcher came, at once; then each change.
  std::optional<WatchFrame> frame;
  // Receive gives no value until a frame has come, so the assignment inside the condition keeps
  // the frame of the round that ends the loop.
  ASSERT_TRUE(ServeUntil(point, [&] { return (frame = session->Receive()).has_value(); }));
  EXPECT_EQ(frame->screen.At(3, 4).ch, 'A');
  point.Show(WithCell('B'), 1);
  ASSERT_TRUE(ServeUntil(point, [&] { return (frame = session->Receive()).has_value(); }));
  EXPECT_EQ(frame->screen.At(3, 4).ch, 'B');
  EXPECT_EQ(frame->bells, 1);

  // The wait of the door wakes for the watcher's keys, through the console's one token.
  WaitGroup group;
  group.Set({point.WakeHandle()});
  auto waiter = MakeEventWaiter();
  // What is already pending is served before the key is sent. An earlier wake-up left over could
  // otherwise end the wait below and hide a key that wakes nothing.
  point.Serve();
  session->SendKey(ExtendedKey(scan::kF7));
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInput(kLongWait, group.Token(), -1); }), kWokeWithin);
  // The wake-up only says that something has come; Serve takes the key out of the pipe, and
  // TakeKey then hands it over.
  point.Serve();
  EXPECT_EQ(point.TakeKey(), ExtendedKey(scan::kF7));
  session->SendKey("y");
  ASSERT_TRUE(ServeUntil(point, [&] { return point.KeyWaiting(); }));
  EXPECT_EQ(point.TakeKey(), "y");
  EXPECT_FALSE(point.KeyWaiting());

  // The door's end closes the watcher's session.
  point.Close();
  // Serve is of no use on a closed point, so the watcher's side is driven instead: at most 100
  // rounds of 100 ms, with a Receive in each to let the session take note of the end.
  for (int i = 0; i < 100 && !session->Closed(); ++i) {
    WaitForSingleObject(WaitHandle(session->Fd()), 100);
    session->Receive();
  }
  EXPECT_TRUE(session->Closed());
}

TEST_F(Win32WatchTest, SeveralWatchersAreServedAndOneThatGoesIsDropped) {
  PipeWatchPoint point;
  ASSERT_EQ(point.Open("3"), "");
  std::unique_ptr<WatchSession> first = watch_->Attach("3").session;
  std::unique_ptr<WatchSession> second = watch_->Attach("3").session;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both watchers attached before the door served once, so neither may be lost while the other is
  // being taken in.
  ASSERT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 2; }));
  point.Show(WithCell('C'), 0);
  // The same frame has to reach both sessions; one that reads it does not use it up for the other.
  // The unique pointers keep the ownership.
  for (WatchSession* session : {first.get(), second.get()}) {
    std::optional<WatchFrame> frame;
    ASSERT_TRUE(ServeUntil(point, [&] { return (frame = session->Receive()).has_value(); }));
    EXPECT_EQ(frame->screen.At(3, 4).ch, 'C');
  }
  // Destroying the session is the watcher's leaving. The door learns of it while serving, so the
  // count falls from 2 to 1 after some rounds and not necessarily at once.
  first.reset();
  EXPECT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 1; }));
}

TEST_F(Win32WatchTest, AWatcherThatReadsNothingIsDroppedAndTheDoorNeverWaits) {
  PipeWatchPoint point;
  ASSERT_EQ(point.Open("4"), "");
  const std::unique_ptr<WatchSession> session = watch_->Attach("4").session;
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 1; }));
  // The session stays alive but never calls Receive, so its departure cannot explain the drop. The
  // letter differs from the one before in each round (z is followed by a), which makes every Show
  // a real change. The loop does not wait for the watcher, and 40 frames must be enough to pass
  // the bound.
  for (int i = 0; i < 40 && point.WatcherCount() > 0; ++i) {
    point.Show(WithCell(static_cast<uint8_t>('a' + i % 26)), 0);
    point.Serve();
  }
  EXPECT_EQ(point.WatcherCount(), 0) << "its frames piled up past the bound";
}

TEST(Win32WaitGroupTest, AWaitOnTheGroupEndsForAnyMemberAndTheGroupGoesWithIt) {
  // Manual-reset events, unsignalled at first: once set they stay set until ResetEvent, however
  // many waits they end.
  const HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The token is declared outside the block because it is looked up again after the group is gone.
  int token = -1;
  {
    WaitGroup group;
    // The null handle is left out and the others keep their order, so a caller may pass an
    // optional handle without testing it.
    group.Set({a, nullptr, b});
    token = group.Token();
    EXPECT_EQ(HandlesOf(token), (std::vector<HANDLE>{a, b}));
    SetEvent(b);
    auto waiter = MakeEventWaiter();
    EXPECT_LT(SecondsOf([&] { waiter->WaitForInput(kLongWait, token, -1); }), kWokeWithin);
    // Without the reset b would still be signalled and the next wait would end at once, instead of
    // running its full 0.2 seconds.
    ResetEvent(b);
    EXPECT_GE(SecondsOf([&] { waiter->WaitForInput(0.2, token, -1); }), 0.15)
        << "the group's own token is never signalled";
  }
  // With the group destroyed its number means nothing special any more and is taken as an ordinary
  // handle standing for itself. The token -1 stands for no handle at all.
  EXPECT_EQ(HandlesOf(token), std::vector<HANDLE>{WaitHandle(token)});
  EXPECT_EQ(HandlesOf(-1), std::vector<HANDLE>{});
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
}  // namespace pr
