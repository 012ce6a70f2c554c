/*
 * Runs a host program as a child process and learns its port, its door's pid and the door's end
 * from the text it prints. The constructor puts the child's standard output on a pipe, and one
 * reading routine gathers that text for the waits to search. The child's pid is held until its
 * exit has been collected, either by the wait for its exit or by the destructor, which stops it
 * first.
 */
#include "host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "door_process.h"

namespace pr::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as waiting without limit.
int MillisecondsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// The test host of this build, for one caller, on any free port.
std::vector<std::string> LinuxHost(const std::filesystem::path& door,
                                   std::vector<std::string> args) {
  std::vector<std::string> words{PIP_RUSH_HOST, "--door", door.string(), "--program",
                                 DoorBinary(),  "--port", "0",           "--once"};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

}  // namespace

HostProcess::HostProcess(const std::filesystem::path& door, std::vector<std::string> args)
    : HostProcess(LinuxHost(door, std::move(args)), 5) {}

HostProcess::HostProcess(std::vector<std::string> words, double startSeconds) {
  int pipeFds[2];
  // Close-on-exec removes both pipe ends from the host at exec, while the copy that dup2 makes on
  // descriptor 1 stays open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(pipeFds[1], 1);
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the exit handlers and buffers inherited from the
    // test process.
    _exit(127);
  }
  close(pipeFds[1]);
  out_ = pipeFds[0];
  const std::string listening = "Listening on 127.0.0.1:";
  if (!WaitForText(" for the door", startSeconds)) throw std::runtime_error("host: " + output_);
  port_ = std::atoi(output_.c_str() + output_.find(listening) + listening.size());
}

HostProcess::~HostProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

bool HostProcess::WaitForText(const std::string& text, double seconds) {
  const auto end = After(seconds);
  // The search covers everything gathered so far, so text that arrived during an earlier wait is
  // found at once, without another read.
  while (output_.find(text) == std::string::npos) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, MillisecondsLeft(end)) <= 0) return false;
    char buffer[512];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return output_.find(text) != std::string::npos;
    output_.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

pid_t HostProcess::WaitForDoor(double seconds) {
  const std::string started = ", door pid ";
  if (!WaitForText(started, seconds)) return -1;
  return std::atoi(output_.c_str() + output_.find(started) + started.size());
}

int HostProcess::WaitExit(double seconds) {
  if (!WaitForText("door ended", seconds)) return -1;
  // The exit gets a fresh limit after the wait for the text, so the call can take up to twice the
  // seconds given.
  const auto end = After(seconds);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (MillisecondsLeft(end) == 0) return -1;
    usleep(10000);
  }
  // Once reaped, the pid may be reused by another process; -1 keeps the destructor from signalling
  // it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pr::e2e
