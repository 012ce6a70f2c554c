#include "platform/waiter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/end_signals.h"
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

// Once caught, SIGHUP and SIGTERM leave the process alive and end a wait, one sent before
// the wait as well as one sent during it; each wakes one wait only, so none spins after it.
// A hang-up diverted to the sysop's terminal is no end. Run in a child of its own: the
// handlers stay for the life of the process. The exit status names the first check failed.
int EndSignalChecks() {
  auto waiter = MakePollWaiter();
  waiter->CatchEndSignals();
  raise(SIGTERM);
  if (!waiter->TakeEndSignal()) return 1;
  if (waiter->TakeEndSignal()) return 2;
  if (SecondsOf([&] { waiter->WaitForInput(60, -1, -1); }) >= 30) return 3;
  if (SecondsOf([&] { waiter->WaitForInput(0.05, -1, -1); }) < 0.05) return 4;
  std::thread host([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGHUP);
  });
  const double waited = SecondsOf([&] { waiter->WaitForInput(60, -1, -1); });
  host.join();
  if (waited >= 30) return 5;
  if (!waiter->TakeEndSignal()) return 6;
  volatile sig_atomic_t sysopHungUp = 0;
  DivertHangUpsTo(&sysopHungUp);
  raise(SIGHUP);
  if (!sysopHungUp || waiter->TakeEndSignal()) return 7;
  raise(SIGTERM);
  if (!waiter->TakeEndSignal()) return 8;
  return 0;
}

TEST(PollWaiterDeathTest, CaughtEndSignalsEndTheWaitAndNotTheProcess) {
  EXPECT_EXIT(_exit(EndSignalChecks()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pr
