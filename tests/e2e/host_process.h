// The test host (pip-rush-host) run for a test: the port it listens on and the doors it
// starts, read from what it prints.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pr::e2e {

class HostProcess {
 public:
  // Starts the host on a free port for one caller, serving the door directory.
  HostProcess(const std::filesystem::path& door, std::vector<std::string> args);
  // Starts the command as a host, whose first line of output names the port it listens on,
  // within the seconds.
  HostProcess(std::vector<std::string> command, double startSeconds);
  ~HostProcess();  // stops what is still running
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  int Port() const { return port_; }
  // The door the host started for the caller; -1 when none did within the seconds.
  pid_t WaitForDoor(double seconds);
  // The host has reported the door's end and ended itself: its exit status, or -1.
  int WaitExit(double seconds);
  // Everything the host printed.
  const std::string& Output() const { return output_; }

 private:
  // Reads the host's output until the text appears or the seconds pass.
  bool WaitForText(const std::string& text, double seconds);

  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string output_;
};

}  // namespace pr::e2e
