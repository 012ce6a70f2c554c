// The benchmarks' launcher (bench/launcher) reports the peak memory of the program it runs,
// not of the large process that started it: Linux carries a forked child's resident memory
// over its exec into the ru_maxrss that wait4 reports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pr {
namespace {

constexpr long kParentMb = 128;  // held by the starting process
constexpr long kChildMb = 32;    // dd's buffer, filled by its read

// dd reads one block of zeros into a buffer of that size.
const std::vector<std::string> kChild = {"/bin/dd", "if=/dev/zero", "of=/dev/null",
                                         "bs=" + std::to_string(kChildMb) + "M", "count=1",
                                         "status=none"};

pid_t Spawn(const std::vector<std::string>& words, int keepFd = -1) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keepFd) close(fd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

TEST(PeakLauncherTest, ReportsTheProgramsPeakNotItsStartersOwn) {
  // The starter's memory, touched so that it is resident.
  std::vector<char> held(kParentMb << 20, 1);
  for (size_t i = 0; i < held.size(); i += 4096) held[i] = static_cast<char>(i);

  // Forked straight from this process, the program's figure is at least this process's.
  rusage direct{};
  int status = 0;
  const pid_t plain = Spawn(kChild);
  ASSERT_GT(plain, 0);
  ASSERT_EQ(wait4(plain, &status, 0, &direct), plain);
  ASSERT_EQ(status, 0);
  EXPECT_GE(direct.ru_maxrss, kParentMb << 10) << "the kernel no longer carries it over";

  int report[2];
  ASSERT_EQ(pipe(report), 0);
  std::vector<std::string> words = {PIP_RUSH_BENCH_LAUNCHER, std::to_string(report[1])};
  words.insert(words.end(), kChild.begin(), kChild.end());
  const pid_t launcher = Spawn(words, report[1]);
  ASSERT_GT(launcher, 0);
  close(report[1]);
  const std::string lines = ReadAll(report[0]);
  close(report[0]);
  ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  long child = 0, peakKb = 0;
  ASSERT_EQ(std::sscanf(lines.c_str(), "%ld\n%ld\n", &child, &peakKb), 2) << lines;
  EXPECT_GT(child, 0);
  EXPECT_GE(peakKb, kChildMb << 10);
  EXPECT_LT(peakKb, (kChildMb + 16) << 10) << "the starter's memory is in the figure";
}

}  // namespace
}  // namespace pr
