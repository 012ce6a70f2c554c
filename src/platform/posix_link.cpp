#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/caller_stream.h"
#include "platform/errors.h"
#include "platform/line_survey.h"
#include "platform/link.h"
#include "platform/posix.h"

namespace pr {

namespace {

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// How the line is reached: where to read and write, and whether it is ours to close.
struct LineSetup {
  int inFd = -1;
  int outFd = -1;
  bool owned = false;
  bool device = false;  // a serial device we opened: its carrier-detect line is watched
  Telnet telnet = Telnet::kOnSockets;
};

class DescriptorLink : public Link {
 public:
  explicit DescriptorLink(const LineSetup& line)
      : inFd_(line.inFd), outFd_(line.outFd), owned_(line.owned) {
    // A caller gone from a pipe or socket is seen as a failed write, not a signal.
    signal(SIGPIPE, SIG_IGN);
    outSocket_ = IsSocket(outFd_);
    if (isatty(inFd_)) TakeTty(line.device);
    if (line.telnet == Telnet::kAlways || (line.telnet == Telnet::kOnSockets && IsSocket(inFd_)))
      stream_.StartTelnet();
  }
  ~DescriptorLink() override { Close(); }
  DescriptorLink(const DescriptorLink&) = delete;
  DescriptorLink& operator=(const DescriptorLink&) = delete;

  void Send(std::string_view bytes) override {
    if (!lost_ && !closed_) stream_.Send(bytes);
  }

  bool Flush() override {
    while (outAt_ < out_.size() && !lost_ && !closed_) {
      const ssize_t w = WriteNow(out_.data() + outAt_, out_.size() - outAt_);
      if (w > 0) {
        outAt_ += static_cast<size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // The line is busy (flow control, a full buffer); a modem that drops carrier
        // meanwhile holds it busy for good.
        if (watchCd_ && !CarrierDetect()) lost_ = true;
        break;
      } else {
        lost_ = true;  // the caller is gone: EPIPE, a reset, EIO after a hang-up
      }
    }
    if (outAt_ == out_.size() || lost_ || closed_) {
      out_.clear();
      outAt_ = 0;
    }
    return out_.empty();
  }

  size_t Pending() const override { return out_.size() - outAt_; }

  int OutputFd() const override { return closed_ || lost_ ? -1 : outFd_; }

  void Drop() override {
    lost_ = true;
    out_.clear();
    outAt_ = 0;
  }

  bool ByteWaiting() override {
    if (!stream_.Empty()) return true;
    Fill();
    return !stream_.Empty();
  }

  int ReadByte() override { return ByteWaiting() ? stream_.Take() : -1; }

  bool CarrierLost() override {
    if (lost_ || closed_) return lost_;
    if (stream_.Empty()) {
      Fill();
    } else {
      pollfd p{inFd_, static_cast<short>(IsSocket(inFd_) ? POLLRDHUP : 0), 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)))
        lost_ = true;
    }
    if (!lost_ && watchCd_ && !CarrierDetect()) lost_ = true;
    return lost_;
  }

  int InputFd() const override { return closed_ ? -1 : inFd_; }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (rawSet_) tcsetattr(inFd_, TCSANOW, &saved_);
    stream_.Stop();
    if (owned_) close(inFd_);
  }

 private:
  // Raw 8-bit bytes at the speed the BBS set. A device of ours reports carrier on its CD
  // line; an inherited terminal is watched that way only when the BBS left modem control on.
  void TakeTty(bool device) {
    if (tcgetattr(inFd_, &saved_) != 0) return;
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cflag |= CREAD;
    if (device) raw.c_cflag &= ~CLOCAL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(inFd_, TCSANOW, &raw) == 0) rawSet_ = true;
    int bits = 0;
    watchCd_ = !(raw.c_cflag & CLOCAL) && ioctl(inFd_, TIOCMGET, &bits) == 0;
    // The hang-up of a controlling terminal, SIGHUP, is the visit's to catch (end_signals.h).
  }

  void Fill() {
    if (lost_ || closed_) return;
    pollfd p{inFd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) lost_ = true;
      return;
    }
    char chunk[4096];
    ssize_t n = read(inFd_, chunk, sizeof chunk);
    if (n > 0) {
      stream_.Received(std::string_view(chunk, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      lost_ = true;  // end of file, EIO after a hang-up, a reset connection
    }
  }

  void Queue(const char* data, size_t size) {
    if (!lost_ && !closed_) out_.append(data, size);
  }

  // One write that never waits, whatever mode the descriptor was handed over in.
  ssize_t WriteNow(const char* data, size_t size) {
    if (outSocket_) return send(outFd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    // The descriptor may be shared with the BBS: its blocking mode is put back at once.
    const int flags = fcntl(outFd_, F_GETFL);
    const bool blocking = flags >= 0 && !(flags & O_NONBLOCK);
    if (blocking) fcntl(outFd_, F_SETFL, flags | O_NONBLOCK);
    const ssize_t w = write(outFd_, data, size);
    const int error = errno;
    if (blocking) fcntl(outFd_, F_SETFL, flags);
    errno = error;
    return w;
  }

  bool CarrierDetect() const {
    int bits = 0;
    if (ioctl(inFd_, TIOCMGET, &bits) != 0) return true;
    return (bits & TIOCM_CD) != 0;
  }

  int inFd_;
  int outFd_;
  bool owned_;
  bool outSocket_ = false;
  bool closed_ = false;
  bool lost_ = false;
  bool rawSet_ = false;
  bool watchCd_ = false;
  termios saved_{};
  CallerStream stream_{[this](const char* data, size_t size) { Queue(data, size); }};
  std::string out_;  // queued for the line; out_[outAt_] is the next byte to write
  size_t outAt_ = 0;
};

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The entry of /dev with the name, whatever its letter case; the exact spelling first.
std::optional<std::string> FindDevice(const std::string& name) {
  struct stat st {};
  if (lstat(("/dev/" + name).c_str(), &st) == 0) return "/dev/" + name;
  DIR* dev = opendir("/dev");
  if (!dev) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dev)) {
    if (SameIgnoringCase(entry->d_name, name)) {
      found = std::string("/dev/") + entry->d_name;
      break;
    }
  }
  closedir(dev);
  return found;
}

[[noreturn]] void PortError(const std::string& what) { throw DoorError(kErrDeviceIo, what); }

void RequireDescriptor(int fd) {
  if (fcntl(fd, F_GETFL) < 0)
    PortError("descriptor " + std::to_string(fd) + " is not open: " + std::strerror(errno));
}

LineSetup OpenDevice(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) PortError("cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) {
    close(fd);
    PortError(path + " is not a serial line");
  }
  return LineSetup{fd, fd, true, true};
}

class PosixLinkOpener : public LinkOpener {
 public:
  std::unique_ptr<Link> Open(const LinkRequest& request) override {
    // The fossil flag asks for a resident driver; Linux has none, the device is used as it is.
    const PortTarget& target = request.port;
    LineSetup line;
    switch (target.kind) {
      case PortTarget::Kind::kNone: return nullptr;
      case PortTarget::Kind::kAddress:  // an address the serial device list did not name
      case PortTarget::Kind::kNoSuchPort:
        PortError("no serial port at \"" + target.setting + "\"");
      case PortTarget::Kind::kStdio:
        RequireDescriptor(0);
        RequireDescriptor(1);
        line = LineSetup{0, 1, false, false, target.telnet};
        break;
      case PortTarget::Kind::kDescriptor:
        RequireDescriptor(target.fd);
        line = LineSetup{target.fd, target.fd, false, false, target.telnet};
        break;
      case PortTarget::Kind::kDevice: {
        std::optional<std::string> path = FindDevice(target.device);
        if (!path) PortError("no device /dev/" + target.device);
        line = OpenDevice(*path);
        break;
      }
    }
    return std::make_unique<DescriptorLink>(line);
  }
  Inherited Inspect(int fd) override { return InspectDescriptor(fd); }
  std::vector<SerialDevice> SerialDevices() override { return ReadSerialDevices("/"); }
};

}  // namespace

std::unique_ptr<LinkOpener> MakeLinkOpener() { return std::make_unique<PosixLinkOpener>(); }

}  // namespace pr
