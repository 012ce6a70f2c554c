// pip-rush-caller: a scripted telnet caller that keeps what the door sends it.
//   pip-rush-caller --port N --out DIR STEP...
// Each step runs once the door has been quiet for a moment: "=NAME" keeps the screen the
// caller sees now (the bytes since the last clear of the screen) as DIR/NAME.ans; any other
// step is typed as keys. DIR/session.ans gets everything. Telnet commands are taken off the
// stream and left unanswered, as a plain client would.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kQuietMs = 800;
constexpr int kMostWaitMs = 15000;
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int tries = 0; tries < 50; ++tries) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    usleep(100000);
  }
  return -1;
}

class Capture {
 public:
  // The data bytes of the telnet stream; a command split between reads is finished later.
  void Take(std::string_view bytes) {
    for (unsigned char c : bytes) {
      if (state_ == State::kData) {
        if (c == kIac)
          state_ = State::kCommand;
        else
          data_ += static_cast<char>(c);
      } else if (state_ == State::kCommand) {
        if (c == kIac)
          data_ += static_cast<char>(c), state_ = State::kData;
        else if (c == kSb)
          state_ = State::kSub;
        else if (c >= kWill && c <= kDont)
          state_ = State::kOption;
        else
          state_ = State::kData;
      } else if (state_ == State::kOption) {
        state_ = State::kData;
      } else if (state_ == State::kSub) {
        if (c == kIac) state_ = State::kSubIac;
      } else {  // kSubIac
        state_ = c == kSe ? State::kData : State::kSub;
      }
    }
  }
  const std::string& Data() const { return data_; }
  // The screen the caller sees now: from the last clear of the screen on.
  std::string Screen() const {
    const size_t clear = data_.rfind(kClearScreen);
    return clear == std::string::npos ? data_ : data_.substr(clear);
  }

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubIac };
  State state_ = State::kData;
  std::string data_;
};

// Reads until the door has sent nothing for a while; false when the line is closed.
bool ReadUntilQuiet(int fd, Capture& capture) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMostWaitMs);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, kQuietMs);
    if (ready == 0) return true;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    capture.Take(std::string_view(buffer, static_cast<size_t>(n)));
    if (std::chrono::steady_clock::now() > end) return true;
  }
}

bool Save(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out << bytes);
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  fs::path out;
  std::vector<std::string> steps;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--port" && i + 1 < argc)
      port = std::atoi(argv[++i]);
    else if (word == "--out" && i + 1 < argc)
      out = argv[++i];
    else
      steps.push_back(word);
  }
  if (port <= 0 || out.empty()) {
    std::fprintf(stderr, "usage: pip-rush-caller --port N --out DIR STEP...\n");
    return 2;
  }
  fs::create_directories(out);
  const int fd = Connect(port);
  if (fd < 0) {
    std::fprintf(stderr, "pip-rush-caller: nothing listens on 127.0.0.1:%d\n", port);
    return 1;
  }
  Capture capture;
  int status = 0;
  for (const std::string& step : steps) {
    if (!ReadUntilQuiet(fd, capture)) {
      std::fprintf(stderr, "pip-rush-caller: the door hung up before \"%s\"\n", step.c_str());
      status = 1;
      break;
    }
    if (step.size() > 1 && step[0] == '=') {
      const fs::path file = out / (step.substr(1) + ".ans");
      if (!Save(file, capture.Screen())) status = 1;
      std::printf("kept %s\n", file.c_str());
    } else if (send(fd, step.data(), step.size(), MSG_NOSIGNAL) < 0) {
      status = 1;
      break;
    }
  }
  if (!Save(out / "session.ans", capture.Data())) status = 1;
  close(fd);  // the caller hangs up
  return status;
}
