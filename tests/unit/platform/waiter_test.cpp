#include "platform/waiter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "platform/posix.h"

namespace pr {
namespace {

double SecondsOf(const std::function<void()>& wait) {
  auto start = std::chrono::steady_clock::now();
  wait();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Bounds far apart, so a loaded machine cannot fail them: a wait that ignores its descriptor
// takes the whole minute.
TEST(PollWaiterTest, EndsWhenEitherDescriptorIsReadable) {
  auto waiter = MakePollWaiter();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInput(60, -1, fds[0]); }), 30);
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInput(60, fds[0], -1); }), 30);
  close(fds[0]);
  close(fds[1]);
}

TEST(PollWaiterTest, SleepsTheTimeWithoutDescriptors) {
  auto waiter = MakePollWaiter();
  EXPECT_GE(SecondsOf([&] { waiter->WaitForInput(0.0201, -1, -1); }), 0.02);
  EXPECT_LT(SecondsOf([&] { waiter->WaitForInput(-1, -1, -1); }), 30);
}

}  // namespace
}  // namespace pr
