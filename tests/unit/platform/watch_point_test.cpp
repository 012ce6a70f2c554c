// The door's watch socket and the watcher's side of it, on real sockets in a temporary door
// directory.
#include "platform/watch_point.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/posix.h"
#include "platform/watch.h"
#include "watch_nodes.h"

namespace pr {
namespace {

namespace fs = std::filesystem;

// The sockets are made in the working directory: the test runs in a fresh one.
class WatchPointTest : public testing::Test {
 protected:
  WatchPointTest() {
    char pattern[] = "/tmp/pr-watch-XXXXXX";
    dir_ = mkdtemp(pattern);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~WatchPointTest() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // Serves until the condition holds; false after a second.
  template <class Done>
  bool ServeUntil(WatchPoint& point, Done&& done) {
    for (int i = 0; i < 100; ++i) {
      pollfd p{point.WakeFd(), POLLIN, 0};
      poll(&p, 1, 10);
      point.Serve();
      if (done()) return true;
    }
    return false;
  }

  fs::path dir_, old_;
  std::unique_ptr<NodeWatch> watch_ = MakeNodeWatch();
};

using test::WithCell;

TEST_F(WatchPointTest, TheSocketIsTheUsersOnlyAndGoesWithTheDoor) {
  WatchPoint point;
  ASSERT_EQ(point.Open("2"), "");
  struct stat info {};
  ASSERT_EQ(stat("WATCH.2", &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(test::DoorNames(watch_->RunningNodes()), std::vector<std::string>{"2"});

  WatchPoint second;
  EXPECT_NE(second.Open("2"), "") << "a running door keeps its name";
  point.Close();
  EXPECT_FALSE(fs::exists("WATCH.2"));
  EXPECT_TRUE(watch_->RunningNodes().empty());
}

TEST_F(WatchPointTest, ASocketLeftByADoorThatIsGoneIsReplacedAndNotListed) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "WATCH.10");
  const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(stale);
  WatchPoint other;
  ASSERT_EQ(other.Open("9"), "");
  EXPECT_EQ(test::DoorNames(watch_->RunningNodes()), std::vector<std::string>{"9"});

  WatchPoint point;
  EXPECT_EQ(point.Open("10"), "");
  EXPECT_EQ(test::DoorNames(watch_->RunningNodes()), (std::vector<std::string>{"9", "10"}));

  // A file of the name that is no socket is somebody else's: left alone.
  {
    std::FILE* file = std::fopen("WATCH.11", "w");
    std::fclose(file);
  }
  WatchPoint third;
  EXPECT_NE(third.Open("11"), "");
  EXPECT_TRUE(fs::is_regular_file("WATCH.11"));
}

TEST_F(WatchPointTest, AWatcherSeesTheScreenAndTypesForTheDoor) {
  WatchPoint point;
  ASSERT_EQ(point.Open("1"), "");
  point.Show(WithCell('A'), 0);
  const std::unique_ptr<WatchSession> session = watch_->Attach("1").session;
  ASSERT_NE(session, nullptr);
  ASSERT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 1; }));

  // The screen shown before the watcher came, at once; then each change.
  std::optional<WatchFrame> frame;
  ASSERT_TRUE(ServeUntil(point, [&] { return (frame = session->Receive()).has_value(); }));
  EXPECT_EQ(frame->screen.At(3, 4).ch, 'A');
  point.Show(WithCell('B'), 1);
  ASSERT_TRUE(ServeUntil(point, [&] { return (frame = session->Receive()).has_value(); }));
  EXPECT_EQ(frame->screen.At(3, 4).ch, 'B');
  EXPECT_EQ(frame->bells, 1);

  session->SendKey(ExtendedKey(scan::kF7));
  session->SendKey("y");
  // Keys read off the socket while serving are told apart from none: no wake-up comes for them.
  ASSERT_TRUE(ServeUntil(point, [&] { return point.KeyWaiting(); }));
  std::string key;
  ASSERT_TRUE(ServeUntil(point, [&] { return !(key = point.TakeKey()).empty(); }));
  EXPECT_EQ(key, ExtendedKey(scan::kF7));
  ASSERT_TRUE(ServeUntil(point, [&] { return point.KeyWaiting(); }));
  EXPECT_EQ(point.TakeKey(), "y");
  EXPECT_FALSE(point.KeyWaiting());

  point.Close();
  ASSERT_TRUE(ServeUntil(point, [&] {
    session->Receive();
    return session->Closed();
  }));
}

TEST_F(WatchPointTest, AWatcherThatStopsReadingIsDroppedAndOneThatLeavesIsForgotten) {
  WatchPoint point;
  ASSERT_EQ(point.Open("1"), "");
  const std::unique_ptr<WatchSession> hung = watch_->Attach("1").session;
  std::unique_ptr<WatchSession> reader = watch_->Attach("1").session;
  ASSERT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 2; }));

  // Every frame different, so none can be left out; Show never waits for the hung watcher.
  int shown = 0;
  for (; shown < 1000 && point.WatcherCount() == 2; ++shown) {
    point.Show(WithCell(static_cast<uint8_t>(shown)), 0);
    reader->Receive();
  }
  EXPECT_LT(shown, 100) << "the watcher that reads nothing is dropped within a bounded backlog";
  EXPECT_EQ(point.WatcherCount(), 1);
  EXPECT_FALSE(reader->Closed()) << "the one that reads stays";

  reader.reset();  // the watcher's program ends
  ASSERT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 0; }));
}

TEST_F(WatchPointTest, AWatcherWhoFloodsKeysHasFewReadInAndDoesNotWakeTheDoor) {
  WatchPoint point;
  ASSERT_EQ(point.Open("1"), "");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "WATCH.1");
  const int flood = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_EQ(connect(flood, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(ServeUntil(point, [&] { return point.WatcherCount() == 1; }));
  const std::string keys(16 * 1024, 'z');
  size_t sent = 0;
  for (ssize_t n = 0; (n = send(flood, keys.data(), keys.size(), MSG_NOSIGNAL)) > 0;)
    sent += static_cast<size_t>(n);
  ASSERT_GT(sent, 4 * WatchKeyReader::kMostPending);

  // Served again and again, nothing taken: the queue stays at its bound and the descriptor
  // every wait blocks on stays quiet.
  for (int serve = 0; serve < 50; ++serve) point.Serve();
  pollfd wake{point.WakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 0) << "a full queue wakes the door";
  size_t taken = 0;
  while (!point.TakeKey().empty()) ++taken;
  EXPECT_EQ(taken, WatchKeyReader::kMostPending);

  // Taken, it reads on where it stopped; the watcher stays attached.
  point.Serve();
  EXPECT_EQ(point.TakeKey(), "z");
  EXPECT_EQ(point.WatcherCount(), 1);
  close(flood);
}

}  // namespace
}  // namespace pr
